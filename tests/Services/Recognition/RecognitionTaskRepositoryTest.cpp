/*
 * Pins how a recognition task is kept on disk next to its video. The first two tests work on the
 * record alone, turning JSON into a RecognitionTaskRecord and back, and settle which input is
 * refused, defaulted or dropped. The repository tests then go through real files in a temporary
 * folder: save answers with nothing or with a failure text, record reads the file back, touch
 * updates it and clear removes it. The repository's clock reads a member of the fixture, so a test
 * moves time by assigning to it.
 */
#include "Foundation/Iso8601WholeSeconds.h"
#include "Models/Subtitle/RecognitionTaskRecord.h"
#include "Services/Recognition/RecognitionTaskRepository.h"
#include "support/QuietAppLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>

namespace {

// Becomes createdAt when the JSON has none. It differs from each createdAt used in the record
// tests, so a fallback cannot be mistaken for a value that was read.
const QDateTime readingTime = QDateTime(QDate(2026, 12, 16), QTime(9, 0, 0), Qt::UTC);

// The parse result is dereferenced unchecked, so the text must be a valid timestamp in whole
// seconds.
QDateTime at(const char *text) { return *Iso8601WholeSeconds::parse(QString::fromLatin1(text)); }

TEST(RecognitionTaskRecordTest, ReadsLenientlyAndFailsOnWrongTypesBackEndsAndEmptyIds)
{
    // Lenient means that a foreign schema, a null objectKey, a blank but non-empty taskId and a
    // time with an offset all pass. Fractions of a second, a bare date and a value of the wrong
    // JSON type do not.
    const struct {
        const char *json;
        bool reads;
    } cases[] = {
        {R"({"backend":"cloud","taskId":"t"})", true},
        {R"({"schema":"other/9","backend":"doubao","taskId":"t","objectKey":null})", true},
        {R"({"backend":"doubao","taskId":"  "})", true},
        {R"({"backend":"doubao","taskId":"t","createdAt":"2026-03-01T16:30:00+08:00"})", true},
        {R"({})", false},
        {R"({"backend":"appleSpeech","taskId":"t"})", false},
        {R"({"backend":"cloud","taskId":""})", false},
        {R"({"backend":"cloud"})", false},
        {R"({"backend":"cloud","taskId":7})", false},
        {R"({"backend":"cloud","taskId":"t","stage":"2"})", false},
        {R"({"backend":"cloud","taskId":"t","createdAt":"2026-03-01T08:30:00.250Z"})", false},
        {R"({"backend":"cloud","taskId":"t","createdAt":"2026-03-01"})", false},
        {R"({"backend":"cloud","taskId":"t","lastSnapshotAt":1700000000})", false},
        {R"([])", false},
    };
    for (const auto &c : cases) {
        // Parsed outside the expectations, so a typing mistake in a case ends the test with a
        // parse error and does not pass as a refusal by fromJson.
        const auto json = nlohmann::json::parse(c.json);
        if (c.reads)
            EXPECT_NO_THROW(RecognitionTaskRecord::fromJson(json, readingTime)) << c.json;
        else
            EXPECT_THROW(RecognitionTaskRecord::fromJson(json, readingTime), nlohmann::json::exception) << c.json;
    }

    // The smallest accepted record shows the defaults: an empty path, the reading time as
    // createdAt, stage 2 and no optional values.
    const auto minimal = RecognitionTaskRecord::fromJson(nlohmann::json::parse(R"({"backend":"cloud","taskId":"t"})"), readingTime);
    EXPECT_EQ(minimal.videoPath, QString());
    EXPECT_EQ(minimal.createdAt, readingTime);
    EXPECT_EQ(minimal.stage, 2);
    EXPECT_FALSE(minimal.objectKey || minimal.estimatePoints || minimal.lastSnapshotAt || minimal.uploadLocation);
}

TEST(RecognitionTaskRecordTest, WritesSchemaLeavesAbsentKeysOutAndKeepsNoSecret)
{
    RecognitionTaskRecord record;
    record.backend = RecognitionBackend::cloud;
    record.taskId = QStringLiteral("task-1");
    record.videoPath = QStringLiteral("/v/a.mp4");
    record.createdAt = at("2026-03-01T08:30:00Z");
    record.stage = 1;
    const nlohmann::json bare = record.toJson();
    // Both sides are compared as JSON values, so key order and spacing do not count, while an
    // extra key for an unset optional would fail.
    EXPECT_EQ(bare, nlohmann::json::parse(R"({"backend":"cloud","createdAt":"2026-03-01T08:30:00Z",
        "schema":"kadrel.recognition-task/2","stage":1,"taskId":"task-1","videoPath":"/v/a.mp4"})"));

    record.backend = RecognitionBackend::doubao;
    record.objectKey = QStringLiteral("audios/k.mp3");
    record.estimatePoints = 12;
    record.lastSnapshotAt = at("2026-03-01T08:31:00Z");
    record.uploadLocation = RecognitionTaskRecord::UploadLocation{StorageKind::aliyunOSS, QStringLiteral("cn-hangzhou"),
                                                                  QStringLiteral("b"), QString()};
    const nlohmann::json full = record.toJson();
    // The exact comparison allows these three keys only, so the fourth field of the location must
    // not show up in the output.
    EXPECT_EQ(full["uploadStorage"], nlohmann::json::parse(R"({"kind":"aliyun-oss","region":"cn-hangzhou","bucket":"b"})"));
    EXPECT_EQ(RecognitionTaskRecord::fromJson(full, readingTime), record);

    // The on-device back end can be written but never read back as a task.
    record.backend = RecognitionBackend::appleSpeech;
    EXPECT_THROW(RecognitionTaskRecord::fromJson(record.toJson(), readingTime), nlohmann::json::exception);

    // An unreadable location is dropped, the record still reads.
    nlohmann::json odd = full;
    odd["uploadStorage"] = nlohmann::json::parse(R"({"kind":"s3"})");
    EXPECT_FALSE(RecognitionTaskRecord::fromJson(odd, readingTime).uploadLocation);
}

class RecognitionTaskRepositoryTest : public ::testing::Test
{
protected:
    QString video(const QString &name) const { return m_dir.filePath(name); }

    QuietAppLog m_quiet;
    QTemporaryDir m_dir;
    // Declared before the repository, whose clock reads it through this at call time, so that it
    // is initialised first.
    QDateTime m_now = at("2026-12-16T10:00:00Z");
    RecognitionTaskRepository m_repository{[this] { return m_now; }};
};

TEST_F(RecognitionTaskRepositoryTest, SaveCreatesTheDataFolderAndReadsBackTheSameRecord)
{
    const QString path = video(QStringLiteral("clip.final.mp4"));
    // Only the last suffix is cut from the video name: clip.final.mp4 gets the folder clip.final.
    EXPECT_EQ(RecognitionTaskRepository::filePath(path), m_dir.filePath(QStringLiteral("kadrel-data/clip.final/recognition-task.json")));
    EXPECT_FALSE(m_repository.record(path));

    RecognitionTaskRecord record;
    record.taskId = QStringLiteral("rid");
    record.objectKey = QStringLiteral("audios/x.mp3");
    record.videoPath = path;
    record.createdAt = at("2026-12-16T09:59:00Z");
    record.stage = 1;
    // An empty answer means the save succeeded; a failure would be a text.
    EXPECT_FALSE(m_repository.save(record, path));
    EXPECT_EQ(m_repository.record(path), record);

    QFile file(RecognitionTaskRepository::filePath(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Keys are written in alphabetical order, checked on two pairs in the raw bytes.
    EXPECT_LT(text.indexOf("\"backend\""), text.indexOf("\"createdAt\""));
    EXPECT_LT(text.indexOf("\"taskId\""), text.indexOf("\"videoPath\""));

    // Five minutes on, touch must store the new clock time and stage, yet leave createdAt as
    // saved.
    m_now = at("2026-12-16T10:05:00Z");
    m_repository.touch(path, 2);
    const auto touched = m_repository.record(path);
    ASSERT_TRUE(touched);
    EXPECT_EQ(touched->stage, 2);
    EXPECT_EQ(touched->lastSnapshotAt, m_now);
    EXPECT_EQ(touched->createdAt, record.createdAt);

    m_repository.clear(path);
    // Clearing a second time finds no file and must pass quietly.
    m_repository.clear(path);
    EXPECT_FALSE(QFileInfo::exists(RecognitionTaskRepository::filePath(path)));
}

// A record that cannot be written is answered with the place and the system's
// reason, for the run to tell the user; nothing is left behind.
TEST_F(RecognitionTaskRepositoryTest, AFailedSaveAnswersWhereAndWhy)
{
    const QString path = video(QStringLiteral("b.mp4"));
    const QString dataRoot = m_dir.filePath(QStringLiteral("kadrel-data"));
    const QString recordPath = RecognitionTaskRepository::filePath(path);
    const struct {
        const char *name;
        // ASSERT_TRUE needs a function returning void, and a failure inside leaves only this
        // function, not the test.
        std::function<void()> block;
        QString named; // the place the answer names
    } cases[] = {
        {"the data folder's parent is a file",
         [&] {
             // An empty file under the data folder's name keeps the folder for b.mp4 from being
             // created.
             QFile file(dataRoot);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         dataRoot + QStringLiteral("/b")},
        {"a folder stands where the record goes", [&] { ASSERT_TRUE(QDir().mkpath(recordPath)); }, recordPath},
    };
    RecognitionTaskRecord record;
    record.taskId = QStringLiteral("rid");
    record.videoPath = path;
    record.createdAt = at("2026-12-16T09:59:00Z");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.block();
        const std::optional<QString> failure = m_repository.save(record, path);
        ASSERT_TRUE(failure);
        EXPECT_TRUE(failure->startsWith(c.named + QStringLiteral(": "))) << failure->toStdString();
        // The 2 stands for the colon and space after the place, so at least one character of
        // reason must remain.
        EXPECT_GT(failure->size(), c.named.size() + 2) << "the system's reason follows";
        EXPECT_FALSE(m_repository.record(path));
        // One case leaves a folder at this path, the other a file. Each call removes its own kind,
        // so the next case starts with the path free.
        QDir(dataRoot).removeRecursively();
        QFile::remove(dataRoot);
    }
}

TEST_F(RecognitionTaskRepositoryTest, UnusableFilesReadAsNoneAndTouchNeverCreatesOne)
{
    const QString path = video(QStringLiteral("a.mp4"));
    // With no record stored, touch must not make one out of the stage alone.
    m_repository.touch(path, 2);
    EXPECT_FALSE(QFileInfo::exists(RecognitionTaskRepository::filePath(path)));

    // Nothing has been saved yet, and QFile does not create missing folders.
    QDir().mkpath(m_dir.filePath(QStringLiteral("kadrel-data/a")));
    // Three kinds of unusable content: JSON without the needed keys, bytes that are not JSON, and
    // an empty taskId.
    for (const QByteArray &bytes : {QByteArray("{}"), QByteArray("not json"), QByteArray(R"({"backend":"doubao","taskId":""})")}) {
        QFile file(RecognitionTaskRepository::filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // Closing flushes the bytes, so the repository reads the full content, and lets the same
        // object be opened again for reading below.
        file.close();
        EXPECT_FALSE(m_repository.record(path)) << bytes.constData();
        m_repository.touch(path, 2);
        // The unusable file stays as it was.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bytes);
    }
}

} // namespace
