/*
 * Pins the text JsonFileWriter produces and how it puts that text on disk. Encoding is compared
 * byte for byte, so key order, indentation, colons, slashes and the last newline are all part of
 * the contract. File writes go to a temporary folder and are read back, covering replacement,
 * refusal and permissions. The layout test joins both halves: the text encode() returns for a
 * layout must equal what write() stores with that layout in its options.
 */
#include "Infrastructure/JsonFileWriter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <limits>

TEST(JsonFileWriter, WritesSortedPrettyJsonWithFinalNewline)
{
    // The keys go in with zeta first and must come out alphabetically at both levels.
    nlohmann::json doc = {{"zeta", 1}, {"alpha", {{"b", true}, {"a", "x"}}}};
    const QByteArray text = JsonFileWriter::encode(doc);
    EXPECT_EQ(text.toStdString(), "{\n  \"alpha\": {\n    \"a\": \"x\",\n    \"b\": true\n  },\n  \"zeta\": 1\n}\n");
}

TEST(JsonFileWriter, RefusesNonFiniteNumbersAndNamesWhere)
{
    // JSON has no spelling for these three values, so encoding has to throw instead of writing
    // something that cannot be read back.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        // The inner braces become an array because their first element is not a string, which puts
        // the bad value at index 1, hence ".list[1]" below.
        nlohmann::json doc = {{"list", {1.0, bad}}};
        try {
            JsonFileWriter::encode(doc);
            // FAIL() records the failure and returns without throwing, so the catch below cannot
            // swallow it.
            FAIL() << "expected refusal";
        } catch (const JsonWriteError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral(".list[1]"))) << e.what();
        }
    }
}

TEST(JsonFileWriter, ReplacesWholeFileAndKeepsOldOneOnFailure)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.json"));
    JsonFileWriter::write(path, nlohmann::json{{"v", 1}});
    JsonFileWriter::write(path, nlohmann::json{{"v", 2}});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(nlohmann::json::parse(f.readAll().toStdString())["v"], 2);
    // The same QFile is opened again further down, and opening one that is still open fails.
    f.close();

    // The refused value must leave the file as the second write made it, still holding 2.
    EXPECT_THROW(JsonFileWriter::write(path, nlohmann::json{{"v", std::nan("")}}), JsonWriteError);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(nlohmann::json::parse(f.readAll().toStdString())["v"], 2);

    // The folder "missing" does not exist: the writer reports this as a JsonWriteError and does
    // not create the parent.
    EXPECT_THROW(JsonFileWriter::write(dir.filePath(QStringLiteral("missing/b.json")), nlohmann::json::object()),
                 JsonWriteError);
}

TEST(JsonFileWriter, AppliesRequestedPermissionsToNewAndExistingFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("private.json"));
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    JsonFileWriter::write(path, nlohmann::json::object(), {owner});
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_FALSE(QFileInfo(path).permissions() & others);
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::WriteOwner);
    // Widens the existing file by hand, so that the next write shows the requested permissions win
    // over those of the file it replaces.
    QFile::setPermissions(path, owner | QFileDevice::ReadOther);
    JsonFileWriter::write(path, nlohmann::json::object(), {owner});
    EXPECT_FALSE(QFileInfo(path).permissions() & QFileDevice::ReadOther);
}

TEST(JsonFileWriter, LayoutsChangeColonsSlashesAndWholeNumbersOnlyWhereTheyBelong)
{
    // Keys and texts that look like the layout's own marks: a colon and a
    // slash inside texts, an escaped quote and a final backslash.
    const nlohmann::json doc = {{"path", "/v/a:b.mp4"},
                                {"a/b", {{"q", "say \"x\": y"}, {"tail", "c:\\"}}},
                                {"list", {1, "//"}},
                                {"n", 2.5}};
    // Numbers: whole decimals lose their ".0" in the project form only; the
    // sign of -0.0, exponents and real fractions stay.
    const nlohmann::json numbers = {{"whole", 10.0}, {"big", 1e20}, {"zero", -0.0}, {"real", 20.25},
                                    {"int", 7}, {"flags", {true, false, nullptr}}, {"text", "10.0"}};
    EXPECT_EQ(JsonFileWriter::encode(numbers).toStdString(),
              "{\n  \"big\": 1e+20,\n  \"flags\": [\n    true,\n    false,\n    null\n  ],\n  \"int\": 7,\n"
              "  \"real\": 20.25,\n  \"text\": \"10.0\",\n  \"whole\": 10.0,\n  \"zero\": -0.0\n}\n");
    // Here 10.0 becomes 10, while 1e+20, 20.25, -0.0 and the string "10.0" keep their form.
    EXPECT_EQ(JsonFileWriter::encode(numbers, JsonFileWriter::Layout::spacedColonsEscapedSlashes).toStdString(),
              "{\n  \"big\" : 1e+20,\n  \"flags\" : [\n    true,\n    false,\n    null\n  ],\n  \"int\" : 7,\n"
              "  \"real\" : 20.25,\n  \"text\" : \"10.0\",\n  \"whole\" : 10,\n  \"zero\" : -0.0\n}\n");
    const std::string standard = JsonFileWriter::encode(doc).toStdString();
    EXPECT_EQ(standard, "{\n  \"a/b\": {\n    \"q\": \"say \\\"x\\\": y\",\n    \"tail\": \"c:\\\\\"\n  },\n"
                        "  \"list\": [\n    1,\n    \"//\"\n  ],\n  \"n\": 2.5,\n  \"path\": \"/v/a:b.mp4\"\n}\n");

    // This layout changes slashes alone, in keys as well as values: "a/b" becomes "a\/b", and
    // colons stay tight.
    const std::string escaped = JsonFileWriter::encode(doc, JsonFileWriter::Layout::escapedSlashes).toStdString();
    EXPECT_EQ(escaped, "{\n  \"a\\/b\": {\n    \"q\": \"say \\\"x\\\": y\",\n    \"tail\": \"c:\\\\\"\n  },\n"
                       "  \"list\": [\n    1,\n    \"\\/\\/\"\n  ],\n  \"n\": 2.5,\n  \"path\": \"\\/v\\/a:b.mp4\"\n}\n");

    const std::string project =
        JsonFileWriter::encode(doc, JsonFileWriter::Layout::spacedColonsEscapedSlashes).toStdString();
    // The space goes before structural colons only: the colons in "/v/a:b.mp4" and in the escaped
    // quote text are untouched, and the final backslash of "tail" must not hide the closing quote.
    EXPECT_EQ(project, "{\n  \"a\\/b\" : {\n    \"q\" : \"say \\\"x\\\": y\",\n    \"tail\" : \"c:\\\\\"\n  },\n"
                       "  \"list\" : [\n    1,\n    \"\\/\\/\"\n  ],\n  \"n\" : 2.5,\n  \"path\" : \"\\/v\\/a:b.mp4\"\n}\n");

    // Every layout reads back as the same document.
    for (const std::string &text : {standard, escaped, project})
        EXPECT_EQ(nlohmann::json::parse(text), doc) << text;

    // The layout is an option of the file write as well.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.json"));
    JsonFileWriter::Options options;
    options.layout = JsonFileWriter::Layout::spacedColonsEscapedSlashes;
    JsonFileWriter::write(path, doc, options);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), project);
}
