#include "Infrastructure/JsonFileWriter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <limits>

TEST(JsonFileWriter, WritesSortedPrettyJsonWithFinalNewline)
{
    nlohmann::json doc = {{"zeta", 1}, {"alpha", {{"b", true}, {"a", "x"}}}};
    const QByteArray text = JsonFileWriter::encode(doc);
    EXPECT_EQ(text.toStdString(), "{\n  \"alpha\": {\n    \"a\": \"x\",\n    \"b\": true\n  },\n  \"zeta\": 1\n}\n");
}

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
    f.close();

    EXPECT_THROW(JsonFileWriter::write(path, nlohmann::json{{"v", std::nan("")}}), JsonWriteError);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(nlohmann::json::parse(f.readAll().toStdString())["v"], 2);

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
    QFile::setPermissions(path, owner | QFileDevice::ReadOther);
    JsonFileWriter::write(path, nlohmann::json::object(), {owner});
    EXPECT_FALSE(QFileInfo(path).permissions() & QFileDevice::ReadOther);
}
