/*
 * Covers how subtitles and raw recognition results are kept in a video's kadrel-data folder. The
 * repository saves and loads subtitle.json, migrates an older doubao-asr.json on load, and moves a
 * pending raw file to its final name on commit. RecognitionImporter builds on this: it picks a
 * parser, stages the raw bytes, parses them, commits them and then saves the document. The tests
 * check which files exist after each stage, so the order of those steps matters. Small tmpfs
 * disks, read-only or full, provide the write failures, and those tests are skipped where none can
 * be mounted.
 */
#include "Services/Subtitle/SubtitleDocumentRepository.h"

#include "Foundation/JsonFileWriter.h"
#include "Foundation/SystemErrorText.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nKeys/Source.h"
#include "Localization/L10nRuntime.h"
#include "Models/KadrelError.h"
#include "Models/Subtitle/SubtitleDecodingError.h"
#include "Models/Subtitle/SubtitleDocumentNotSaved.h"
#include "Services/Recognition/RecognitionParseError.h"
#include "Services/Subtitle/RecognitionImporter.h"
#include "support/ReadOnlyDisk.h"
#include "support/SmallDisk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

namespace {

class SubtitleRepositoryTest : public ::testing::Test
{
protected:
    // The dot inside the name is deliberate test data: trip.day1.mp4 must map to the folder
    // trip.day1. Cutting at the first dot would give trip, and the files placed by put would not
    // be found.
    QString video() const { return dir.filePath(QStringLiteral("trip.day1.mp4")); }
    QString dataFile(const char *name) const
    {
        return dir.filePath(QStringLiteral("kadrel-data/trip.day1/")) + QLatin1String(name);
    }
    // Writes past the repository, so a test can plant broken or older files that save would not
    // produce.
    void put(const char *name, const QByteArray &bytes)
    {
        QDir().mkpath(dir.filePath(QStringLiteral("kadrel-data/trip.day1")));
        QFile file(dataFile(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray contents(const char *name) const
    {
        QFile file(dataFile(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The list is sorted by name and includes hidden files, so comparing it exactly also catches
    // stray temporaries. A folder that does not exist gives an empty list.
    QStringList files() const
    {
        return QDir(dir.filePath(QStringLiteral("kadrel-data/trip.day1")))
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir dir;
    SubtitleDocumentRepository repository;
};

// The first utterance has no text. It yields no cue but still uses up a number, so "hi" (100 to
// 900 ms) becomes c0002 in the migration test.
const char *const answer = R"({"audio_info": {"duration": 3000},
    "result": {"utterances": [{"text": "", "start_time": 0, "end_time": 10}, {"text": "hi", "start_time": 100, "end_time": 900}]}})";

// Wraps the answer the way an import receives it. Without a body, raw is an empty object: the
// envelope is still valid JSON with a known provider, so the failure comes from the parser and not
// from choosing one.
QByteArray envelope(const char *status = "20000000", bool withBody = true)
{
    return QByteArray(R"({"schema": "kadrel.recognition.raw/1",
        "provider": {"id": "volcengine", "responseSchema": "volcengine.seedasr.auc/v1"},
        "upstream": {"statusCode": ")") + status + R"("}, "raw": {)" + (withBody ? QByteArray("\"body\": ") + answer : QByteArray()) + "}}";
}

} // namespace

TEST_F(SubtitleRepositoryTest, SaveCreatesTheFolderAndLoadReadsItBack)
{
    EXPECT_FALSE(repository.fileExists(video()));
    EXPECT_FALSE(repository.load(video()));
    SubtitleDocument doc;
    doc.source.createdAt = QDateTime(QDate(2025, 3, 1), QTime(8, 30), Qt::UTC);
    doc.cues.push_back(SubtitleCue{QStringLiteral("c0001"), 1, 2, QStringLiteral("t"), {}, {}, {}, {}});
    repository.save(doc, video());
    // The second save has to replace an existing file, the case in which a backup or temporary
    // could be left over.
    repository.save(doc, video());
    EXPECT_TRUE(repository.fileExists(video()));
    EXPECT_EQ(repository.load(video()), doc);
    EXPECT_EQ(files(), QStringList{"subtitle.json"}) << "no backup or temporary file beside it";
}

// Subtitles of a video on a disk mounted read-only cannot be stored, and the
// failure says why.
TEST(SubtitleRepository, ASaveOntoAReadOnlyDiskSaysItIsReadOnly)
{
    // The callback creates the clip while the disk still accepts writes, so the later failure
    // comes from saving the subtitles.
    ReadOnlyDisk disk([](const QString &root) { QFile(root + QStringLiteral("/clip.mp4")).open(QIODevice::WriteOnly); });
    if (!disk.readOnly())
        GTEST_SKIP() << "no read-only tmpfs can be mounted here";
    SubtitleDocumentRepository repository;
    SubtitleDocument doc;
    doc.cues.push_back(SubtitleCue{QStringLiteral("c0001"), 1, 2, QStringLiteral("t"), {}, {}, {}, {}});
    try {
        repository.save(doc, disk.filePath(QStringLiteral("clip.mp4")));
        FAIL() << "saved onto a read-only disk";
    } catch (const JsonWriteError &error) {
        // Compared with the system's own text for EROFS, so the check does not depend on the
        // wording or language of that message.
        EXPECT_TRUE(error.message().contains(SystemErrorText::of(EROFS))) << error.message().toStdString();
    }
}

// Every character of a cue is content: one that begins with U+FEFF keeps it
// through a save and a load (a UTF-8 reader would take it for a mark).
TEST_F(SubtitleRepositoryTest, ACueBeginningWithAByteOrderMarkKeepsIt)
{
    SubtitleDocument doc;
    doc.source.createdAt = QDateTime(QDate(2025, 3, 1), QTime(8, 30), Qt::UTC);
    // The mark stands at the start, alone and in the middle. Alone is the sharpest case: dropping
    // it would leave an empty cue. The ids come from the size before each push: c0, c1, c2.
    for (const QString &text : {QStringLiteral("\uFEFFhello"), QStringLiteral("\uFEFF"), QStringLiteral("a\uFEFFb")})
        doc.cues.push_back(SubtitleCue{QStringLiteral("c%1").arg(doc.cues.size()), 1, 2, text, {}, {}, {}, {}});
    repository.save(doc, video());
    const auto loaded = repository.load(video());
    ASSERT_TRUE(loaded.has_value());
    ASSERT_EQ(loaded->cues.size(), doc.cues.size());
    for (size_t i = 0; i < doc.cues.size(); ++i)
        EXPECT_EQ(loaded->cues[i].text, doc.cues[i].text) << i;
    EXPECT_EQ(*loaded, doc);
}

TEST_F(SubtitleRepositoryTest, SchemaChecksAndNoLegacyFallback)
{
    // A schema string that is well formed but unknown is reported by name as unsupported. A schema
    // of the wrong type, as in the next case, counts as a decoding error instead.
    put("subtitle.json", R"({"schema": "kadrel.subtitle/2"})");
    try {
        repository.load(video());
        FAIL();
    } catch (const KadrelError &e) {
        EXPECT_EQ(e.detail(), L10nRuntime::text(L10nKeys::Reason::unsupportedSubtitleSchema, {"kadrel.subtitle/2"}));
    }
    put("subtitle.json", R"({"schema": 1})");
    EXPECT_THROW(repository.load(video()), SubtitleDecodingError);
    put("subtitle.json", R"({"cues": [})");
    // A usable older result now lies beside the broken subtitle.json. Load must still throw, since
    // falling back would hide the damage and bring back outdated cues.
    put("doubao-asr.json", answer);
    EXPECT_THROW(repository.load(video()), SubtitleDecodingError);
    // A document without a schema field is read as version 1.
    put("subtitle.json", R"({"cues": []})");
    EXPECT_EQ(repository.load(video())->schema, "kadrel.subtitle/1");
}

TEST_F(SubtitleRepositoryTest, LegacyResultIsMigratedAndKept)
{
    put("doubao-asr.json", answer);
    EXPECT_TRUE(repository.fileExists(video()));
    // This load also writes: it converts the older result and stores subtitle.json, while the
    // source file stays byte for byte as it was.
    const auto migrated = repository.load(video());
    ASSERT_TRUE(migrated);
    EXPECT_EQ(migrated->source.recognizerId, "builtin-doubao");
    EXPECT_EQ(migrated->source.displayName, L10nRuntime::text(L10nKeys::Source::doubao));
    EXPECT_EQ(migrated->cues.at(0).id, "c0002");
    EXPECT_EQ(files(), (QStringList{"doubao-asr.json", "subtitle.json"}));
    EXPECT_EQ(contents("doubao-asr.json"), answer);
    // The second load reads the stored document, so its creation time equals the one on disk and
    // is not stamped anew.
    EXPECT_EQ(repository.load(video())->source.createdAt, SubtitleDocument::decode(contents("subtitle.json")).source.createdAt);

    // The wrapped form gives the same cues as the bare answer.
    QFile::remove(dataFile("subtitle.json"));
    // subtitle.json was removed first because load prefers it; with it in place the wrapped file
    // would not be read at all.
    put("doubao-asr.json", QByteArray(R"({"videoPath": "/x.mp4", "recognizedAt": 10.5, "taskId": "t", "raw": )") + answer + "}");
    EXPECT_EQ(repository.load(video())->cues, migrated->cues);
}

TEST_F(SubtitleRepositoryTest, CommitIsOneRenameAndNeedsAPendingFile)
{
    EXPECT_ANY_THROW(repository.commitPendingRaw(video()));
    repository.writePendingRaw("first", video());
    repository.commitPendingRaw(video());
    // A raw file from the first commit is already there, so this commit must replace it, which a
    // plain QFile::rename refuses to do.
    repository.writePendingRaw("second", video());
    EXPECT_TRUE(repository.pendingRawExists(video()));
    repository.commitPendingRaw(video());
    EXPECT_EQ(repository.loadRawData(video()), QByteArray("second"));
    EXPECT_FALSE(repository.pendingRawExists(video()));
    // The previous commit used up the pending file, so a repeat has nothing to move. It must throw
    // before touching the raw file, or the good result would be lost.
    EXPECT_ANY_THROW(repository.commitPendingRaw(video()));
    EXPECT_EQ(repository.loadRawData(video()), QByteArray("second")) << "a commit without a pending file keeps the raw file";
}

TEST_F(SubtitleRepositoryTest, ImporterStagesParsesCommitsAndSaves)
{
    RecognitionImporter importer(repository);
    const RecognitionParseContext context{video(), 3000, std::nullopt, std::nullopt};

    // Expects importRaw to throw a RecognitionParseError of the given case; an exception of
    // another type escapes and fails the test.
    const auto refused = [&](const QByteArray &bytes, RecognitionParseError::Case expected) {
        try {
            importer.importRaw(bytes, context, video());
            ADD_FAILURE() << "imported " << bytes.toStdString();
        } catch (const RecognitionParseError &e) {
            EXPECT_EQ(e.errorCase(), expected) << bytes.toStdString();
        }
    };
    refused("not json", RecognitionParseError::Case::malformedBody);
    // The schema ends in a space, so the comparison has to be exact, without trimming. The next
    // input has a known provider id but an unknown responseSchema, which is refused as well.
    refused(R"({"schema": "kadrel.recognition.raw/1 "})", RecognitionParseError::Case::unsupportedEnvelopeSchema);
    refused(R"({"schema": "kadrel.recognition.raw/1", "provider": {"id": "volcengine", "responseSchema": "x"}})",
            RecognitionParseError::Case::unsupportedProvider);
    EXPECT_TRUE(files().isEmpty()) << "nothing reaches the disk before a parser is found";

    const SubtitleDocument first = importer.importRaw(envelope(), context, video());
    EXPECT_EQ(first.source.rawFileName, "recognition.raw.json");
    EXPECT_EQ(files(), (QStringList{"recognition.raw.json", "subtitle.json"}));
    EXPECT_EQ(contents("recognition.raw.json"), envelope()) << "the bytes as received";
    const QByteArray savedDocument = contents("subtitle.json");

    // A parser is found here, so the bytes are staged before parsing fails. They stay in the
    // pending file for inspection, while the committed raw file and the document keep their
    // earlier content.
    refused(envelope("20000000", false), RecognitionParseError::Case::malformedBody);
    EXPECT_EQ(contents("recognition.raw.pending.json"), envelope("20000000", false));
    EXPECT_EQ(contents("recognition.raw.json"), envelope());
    EXPECT_EQ(contents("subtitle.json"), savedDocument);

    // Staging overwrites the pending file left by the failed import, and the commit moves it away,
    // so the folder is back to two files. This status marks the recognition as silent.
    importer.importRaw(envelope("20000003"), context, video());
    EXPECT_EQ(files(), (QStringList{"recognition.raw.json", "subtitle.json"}));
    EXPECT_TRUE(repository.load(video())->recognition->silent);
}

// The video's data folder is on a disk that is full: the recognised result is
// not lost with the failure. It is parsed all the same and handed back with
// it (SubtitleDocumentNotSaved), the same document a roomy disk would have
// got, and nothing half-written is left; once there is room, that document
// is written and reads back as it was.
TEST(RecognitionImporterFullDisk, AResultTheDiskRefusesComesBackWithTheFailure)
{
    SmallDisk disk("256k");
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    SubtitleDocumentRepository repository;
    RecognitionImporter importer(repository);
    QTemporaryDir roomy;
    const QString roomyVideo = roomy.filePath(QStringLiteral("trip.mp4"));
    const QString video = disk.filePath(QStringLiteral("trip.mp4"));
    // The reference result comes from the same envelope on a disk with room. The video paths
    // differ, so the cues are compared field by field below instead of the whole documents.
    const SubtitleDocument expected =
        importer.importRaw(envelope(), RecognitionParseContext{roomyVideo, 3000, std::nullopt, std::nullopt}, roomyVideo);

    disk.fill();
    const QStringList before = disk.entries();
    std::optional<SubtitleDocument> carried;
    try {
        importer.importRaw(envelope(), RecognitionParseContext{video, 3000, std::nullopt, std::nullopt}, video);
        ADD_FAILURE() << "saved on a full disk";
    } catch (const SubtitleDocumentNotSaved &failure) {
        // Copied out of the exception, because the document is needed after the handler ends, for
        // the second attempt at saving.
        carried = failure.document();
        EXPECT_EQ(failure.videoPath(), video);
        EXPECT_FALSE(failure.reason().isEmpty());
    }
    ASSERT_TRUE(carried);
    ASSERT_EQ(carried->cues.size(), expected.cues.size());
    for (std::size_t i = 0; i < expected.cues.size(); ++i) {
        EXPECT_EQ(carried->cues[i].text, expected.cues[i].text);
        EXPECT_EQ(carried->cues[i].startMs, expected.cues[i].startMs);
        EXPECT_EQ(carried->cues[i].endMs, expected.cues[i].endMs);
    }
    EXPECT_FALSE(QFileInfo::exists(SubtitleDocumentRepository::subtitlePath(video)));

    disk.free();
    // Saves the carried document directly, without another import: what the exception brought back
    // must be enough to recover the subtitles.
    repository.save(*carried, video);
    const std::optional<SubtitleDocument> reread = repository.load(video);
    ASSERT_TRUE(reread);
    ASSERT_EQ(reread->cues.size(), expected.cues.size());
    EXPECT_EQ(reread->cues.front().text, expected.cues.front().text);
}
