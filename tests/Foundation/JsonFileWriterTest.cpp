/*
 * Checks the text that JsonFileWriter::encode produces and what JsonFileWriter::write leaves on
 * disk. The encoding tests compare complete strings, so a change in key order, indentation,
 * escaping or the final newline shows at once. The writing tests work in a temporary folder or on
 * a tiny mounted disk and read the file back afterwards. Together they hold the writer to one
 * rule: a save either replaces the whole content or throws JsonWriteError and leaves the old file
 * as it was.
 */
#include "Foundation/JsonFileWriter.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nRuntime.h"
#include "support/EditorWindowFixture.h"
#include "support/SmallDisk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <limits>
#include <sys/mount.h>
#include <sys/stat.h>

TEST(JsonFileWriter, WritesSortedPrettyJsonWithFinalNewline)
{
    // The keys are given in reverse order on both levels, so the expected text shows that nested
    // objects are sorted as well.
    nlohmann::json doc = {{"zeta", 1}, {"alpha", {{"b", true}, {"a", "x"}}}};
    const QByteArray text = JsonFileWriter::encode(doc);
    EXPECT_EQ(text.toStdString(), "{\n  \"alpha\": {\n    \"a\": \"x\",\n    \"b\": true\n  },\n  \"zeta\": 1\n}\n");
}

// JSON has no form for NaN or infinity, and nlohmann's own dump would quietly write null. The
// writer throws instead and gives the place as a path: .list[1] is the second element, counted
// from zero.
TEST(JsonFileWriter, RefusesNonFiniteNumbersAndNamesWhere)
{
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        nlohmann::json doc = {{"list", {1.0, bad}}};
        try {
            JsonFileWriter::encode(doc);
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
    // Closed so that the same QFile can be opened again after the failed save, to read the file
    // afresh.
    f.close();

    // The number is refused while the text is made, so the file must still hold 2 from the second
    // save.
    EXPECT_THROW(JsonFileWriter::write(path, nlohmann::json{{"v", std::nan("")}}), JsonWriteError);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(nlohmann::json::parse(f.readAll().toStdString())["v"], 2);

    // A missing parent folder is an error; the writer does not create it.
    EXPECT_THROW(JsonFileWriter::write(dir.filePath(QStringLiteral("missing/b.json")), nlohmann::json::object()),
                 JsonWriteError);
}

TEST(JsonFileWriter, AppliesRequestedPermissionsToNewAndExistingFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("private.json"));
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The braces fill the first field of Options, the permissions.
    JsonFileWriter::write(path, nlohmann::json::object(), {owner});
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_FALSE(QFileInfo(path).permissions() & others);
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::WriteOwner);
    // Opens the file to others on purpose. The next save has to take that right away again, which
    // shows that requested permissions win over those of the existing file.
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
    // The standard layout keeps 10.0 as a decimal, so a reader can still tell it from the integer
    // 7.
    EXPECT_EQ(JsonFileWriter::encode(numbers).toStdString(),
              "{\n  \"big\": 1e+20,\n  \"flags\": [\n    true,\n    false,\n    null\n  ],\n  \"int\": 7,\n"
              "  \"real\": 20.25,\n  \"text\": \"10.0\",\n  \"whole\": 10.0,\n  \"zero\": -0.0\n}\n");
    // Only the number 10.0 becomes 10. The text "10.0" stays because it is a string, and -0.0
    // stays because a plain 0 would lose the sign.
    EXPECT_EQ(JsonFileWriter::encode(numbers, JsonFileWriter::Layout::spacedColonsEscapedSlashes).toStdString(),
              "{\n  \"big\" : 1e+20,\n  \"flags\" : [\n    true,\n    false,\n    null\n  ],\n  \"int\" : 7,\n"
              "  \"real\" : 20.25,\n  \"text\" : \"10.0\",\n  \"whole\" : 10,\n  \"zero\" : -0.0\n}\n");
    const std::string standard = JsonFileWriter::encode(doc).toStdString();
    EXPECT_EQ(standard, "{\n  \"a/b\": {\n    \"q\": \"say \\\"x\\\": y\",\n    \"tail\": \"c:\\\\\"\n  },\n"
                        "  \"list\": [\n    1,\n    \"//\"\n  ],\n  \"n\": 2.5,\n  \"path\": \"/v/a:b.mp4\"\n}\n");

    // Slashes are escaped in keys as well as in texts: a/b becomes a\/b. Colons keep their
    // standard spacing in this layout.
    const std::string escaped = JsonFileWriter::encode(doc, JsonFileWriter::Layout::escapedSlashes).toStdString();
    EXPECT_EQ(escaped, "{\n  \"a\\/b\": {\n    \"q\": \"say \\\"x\\\": y\",\n    \"tail\": \"c:\\\\\"\n  },\n"
                       "  \"list\": [\n    1,\n    \"\\/\\/\"\n  ],\n  \"n\": 2.5,\n  \"path\": \"\\/v\\/a:b.mp4\"\n}\n");

    const std::string project =
        JsonFileWriter::encode(doc, JsonFileWriter::Layout::spacedColonsEscapedSlashes).toStdString();
    EXPECT_EQ(project, "{\n  \"a\\/b\" : {\n    \"q\" : \"say \\\"x\\\": y\",\n    \"tail\" : \"c:\\\\\"\n  },\n"
                       "  \"list\" : [\n    1,\n    \"\\/\\/\"\n  ],\n  \"n\" : 2.5,\n  \"path\" : \"\\/v\\/a:b.mp4\"\n}\n");

    // Every layout reads back as the same document.
    for (const std::string &text : {standard, escaped, project})
        EXPECT_EQ(nlohmann::json::parse(text), doc) << text;

    // The layout is an option of the file write as well.
    QTemporaryDir dir;
    // Written to disk, the text must equal the encoded one byte for byte.
    const QString path = dir.filePath(QStringLiteral("p.json"));
    JsonFileWriter::Options options;
    options.layout = JsonFileWriter::Layout::spacedColonsEscapedSlashes;
    JsonFileWriter::write(path, doc, options);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), project);
}

namespace {

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Too little room for the new text: the old file stays whole, no temporary is
// left, and the message says the disk is full rather than "Unknown error".
TEST(JsonFileWriter, FullDiskIsNamedAndKeepsTheOldFile)
{
    // The error text is compared with a localized reason, so the language is fixed while the test
    // runs.
    const ScopedLanguage english(QStringLiteral("en"));
    // In the first case the small file leaves most of the 64 KiB free, so writing can begin and
    // runs out midway. In the second, with 4 KiB pages, the file takes one page and the filler
    // fifteen, 64 KiB together, so not even the first byte fits.
    const struct {
        const char *name;
        qsizetype filler; // bytes taken before the save
    } cases[] = {
        {"room left, but not enough", 0},
        {"no room left at all", 60 * 1024},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SmallDisk disk("64k");
        // Mounting may not be permitted where the tests run, which is no fault of the writer, so
        // the test is skipped.
        if (!disk.mounted())
            GTEST_SKIP() << "no tmpfs can be mounted here";
        const QString path = disk.filePath(QStringLiteral("config.json"));
        JsonFileWriter::write(path, nlohmann::json{{"v", 1}});
        const QByteArray before = contents(path);
        // The filler comes after the first save, which still needs room for its own file.
        if (c.filler > 0) {
            QFile filler(disk.filePath(QStringLiteral("filler")));
            ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
            filler.write(QByteArray(c.filler, 'f'));
            filler.close();
        }
        // Taken after the filler is written, so a leftover temporary is the only thing that could
        // make the later list differ.
        const QStringList entriesBefore = disk.entries();
        try {
            // 200 KiB cannot fit on a 64 KiB disk in either case.
            JsonFileWriter::write(path, nlohmann::json{{"v", std::string(200 * 1024, 'x')}});
            ADD_FAILURE() << "a save larger than the disk succeeded";
        } catch (const JsonWriteError &error) {
            EXPECT_TRUE(error.message().endsWith(L10nRuntime::text(L10nKeys::Reason::diskFull))) << error.what();
            EXPECT_TRUE(error.message().startsWith(path)) << error.what();
        }
        EXPECT_EQ(contents(path), before);
        EXPECT_EQ(disk.entries(), entriesBefore);
    }
}

// What a save keeps of the file it replaces: its permissions, a symbolic link
// a person put in its place (the file it names gets the content), and a name
// as long as the file system allows (the temporary's own name is shortened).
TEST(JsonFileWriter, KeepsPermissionsAndLinksOfTheReplacedFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("elsewhere")));
    const QString real = dir.filePath(QStringLiteral("elsewhere/real.json"));
    const QString link = dir.filePath(QStringLiteral("linked.json"));
    const QString shared = dir.filePath(QStringLiteral("shared.json"));
    // 250 letters and the five of ".json" make 255, the usual limit for one name. A temporary
    // named by adding a suffix to it would be too long to create.
    const QString longName = dir.filePath(QString(255 - 5, u'x') + QStringLiteral(".json"));
    JsonFileWriter::write(real, nlohmann::json{{"v", 0}});
    JsonFileWriter::write(longName, nlohmann::json{{"v", 0}});
    ASSERT_TRUE(QFile::link(real, link));
    JsonFileWriter::write(shared, nlohmann::json{{"v", 0}});
    // The later saves pass no permissions, so 0640 can only survive if the writer takes it from
    // the old file.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0640), 0);

    for (const QString &path : {link, shared, longName})
        JsonFileWriter::write(path, nlohmann::json{{"v", 1}});

    // Renaming a new file over the link would turn it into a plain file and leave the old value 0
    // in real.json.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(nlohmann::json::parse(contents(real).toStdString())["v"], 1);
    struct stat attributes;
    ASSERT_EQ(::stat(QFile::encodeName(shared).constData(), &attributes), 0);
    // The mask drops the file type bits and keeps the permission bits.
    EXPECT_EQ(attributes.st_mode & 07777, mode_t(0640));
    EXPECT_EQ(nlohmann::json::parse(contents(longName).toStdString())["v"], 1);
    // The four are the folder elsewhere, the link, shared.json and the long name. Hidden entries
    // are listed too, so a temporary starting with a dot would be counted.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 4);
    // Only real.json: saving through the link must leave no temporary beside its target either.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("elsewhere"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
}
