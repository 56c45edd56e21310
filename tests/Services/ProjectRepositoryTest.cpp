/*
 * Checks where a video's project is kept and how it is written and read back, using real files.
 * dataDirectory picks a folder under kadrel-data beside the video, from the video's name and from
 * the project a folder already holds, and projectFilePath gives the project.json inside it. Tests
 * save a project or plant a file, run the repository's load and save coroutines to their end with
 * AsyncTest::run, and compare the loaded data or the raw bytes. Failing loads and saves are also
 * checked for leaving the existing file as it was.
 */
#include "Services/ProjectRepository.h"

#include "Services/Recognition/RecognitionTaskRepository.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Services/Subtitle/SubtitleService.h"
#include "Services/Video/MetadataService.h"
#include "Services/Video/VideoService.h"
#include "Services/Video/WaveformEngine.h"

#include "Foundation/JsonFileWriter.h"
#include "Foundation/SystemErrorText.h"
#include "Models/JsonFields.h"
#include "Models/KadrelError.h"
#include "Models/Segment/ProjectData.h"
#include "support/AsyncTest.h"
#include "support/ReadOnlyDisk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <sys/stat.h>

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// Two cuts give three segments. The name goes on segment 1, so tests read segments[1].name to tell
// which save they got back.
ProjectData sampleProject(const QString &videoPath, const QString &name = QStringLiteral("Intro"))
{
    SegmentExportSettings preset;
    preset.type = ExportType::builtinPreset;
    preset.presetId = QStringLiteral("kadrel.builtin.p01");
    preset.paramVersion = 2;
    // The time carries 500 ms on purpose: the file keeps whole seconds, so it loads as 08:15:30.
    return ProjectData(videoPath, std::nullopt, QStringLiteral("Clip"), {10, 20.25},
                       {SegmentProperties(0), SegmentProperties(1, name, QStringLiteral("B"), false, false, false, preset),
                        SegmentProperties(2)},
                       {}, QDateTime(QDate(2025, 3, 1), QTime(8, 15, 30, 500), Qt::UTC));
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ProjectRepository, DataFolderRule)
{
    // Only the last extension is dropped: "My Clip.final.mov" becomes "My Clip.final". "/v/.mp4"
    // has nothing before its dot, so it keeps its whole name.
    const std::vector<std::pair<QString, QString>> cases{
        {"/v/My Clip.MP4", "/v/kadrel-data/My Clip"},
        {"/v/My Clip.final.mov", "/v/kadrel-data/My Clip.final"},
        {"/v/a.b.mp4", "/v/kadrel-data/a.b"},
        {"/v/noextension", "/v/kadrel-data/noextension"},
        {"/v/.hidden.mp4", "/v/kadrel-data/.hidden"},
        {"/v/.mp4", "/v/kadrel-data/.mp4"},
        // Names whose base would be "." or ".." keep their whole file name, so
        // the folder never leaves "kadrel-data".
        {"/v/..mp4", "/v/kadrel-data/..mp4"},
        {"/v/...mp4", "/v/kadrel-data/...mp4"},
        {"/v/..", "/v/kadrel-data/_"},
        {"/x.mp4", "/kadrel-data/x"},
        {"/v/sub/../c.mov", "/v/kadrel-data/c"},
    };
    for (const auto &[video, folder] : cases) {
        EXPECT_EQ(ProjectRepository::dataDirectory(video), folder) << video.toStdString();
        // cleanPath resolves any ".." step, so a folder that climbed out would lose
        // "/kadrel-data/" from its path. The closing slash also demands a folder below
        // kadrel-data, not kadrel-data itself.
        const QString clean = QDir::cleanPath(ProjectRepository::dataDirectory(video));
        EXPECT_TRUE(clean.contains(QStringLiteral("/kadrel-data/"))) << video.toStdString();
    }
    EXPECT_EQ(ProjectRepository::projectFilePath("/v/My Clip.final.mov"), "/v/kadrel-data/My Clip.final/project.json");
}

// Videos of one base name in one folder: the one whose project the folder of
// the base name holds keeps it (an older build's folder among them), each
// other gets a folder of its own, and none is ever handed a folder whose
// project names another of them.
TEST(ProjectRepository, VideosOfOneBaseNameEachKeepTheirOwnProject)
{
    struct Case {
        const char *what;
        // The order matters, because a folder goes to whichever video saves there first.
        QStringList savedInOrder;              // each saves a project named after itself
        QList<std::pair<QString, QString>> folders; // video -> its folder under kadrel-data
    };
    // A video tries its base name, then its full file name, then a number. In the first case
    // clip.mp4 takes "clip" and clip.mov falls back to "clip.mov"; for the bare "clip" both names
    // are the same taken folder, so it gets "clip (2)".
    const QList<Case> cases{
        {"the first to save keeps the shared folder",
         {"clip.mp4", "clip.mov", "clip"},
         {{"clip.mp4", "clip"}, {"clip.mov", "clip.mov"}, {"clip", "clip (2)"}}},
        {"either order",
         {"clip.mov", "clip.mp4"},
         {{"clip.mov", "clip"}, {"clip.mp4", "clip.mp4"}}},
        // "clip.mov" is the shared folder of "clip.mov.mp4" and the own folder
        // of "clip.mov": whichever saved there first has it.
        {"own folder taken by a longer name",
         {"clip.mp4", "clip.mov.mp4", "clip.mov"},
         {{"clip.mp4", "clip"}, {"clip.mov.mp4", "clip.mov"}, {"clip.mov", "clip.mov (2)"}}},
        {"shared folder taken by an own folder",
         {"clip.mp4", "clip.mov", "clip.mov.mp4"},
         {{"clip.mp4", "clip"}, {"clip.mov", "clip.mov"}, {"clip.mov.mp4", "clip.mov.mp4"}}},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        ProjectRepository repository;
        for (const QString &name : c.savedInOrder) {
            const QString video = dir.filePath(name);
            QFile(video).open(QIODevice::WriteOnly);
            // Nothing is saved for this video yet, so load must come back empty even when another
            // video of its base name already has a project in the shared folder.
            EXPECT_FALSE(AsyncTest::run(repository.load(video))) << c.what << ": " << name.toStdString();
            AsyncTest::run(repository.save(sampleProject(video, name), video));
        }
        // Checked once all have saved, so a later save that changed an earlier video's folder
        // would show up here.
        for (const auto &[name, folder] : c.folders) {
            const QString video = dir.filePath(name);
            EXPECT_EQ(ProjectRepository::dataDirectory(video), dir.filePath("kadrel-data/" + folder))
                << c.what << ": " << name.toStdString();
            const auto loaded = AsyncTest::run(repository.load(video));
            ASSERT_TRUE(loaded) << c.what << ": " << name.toStdString();
            // Each project was named after its video's file, so a project handed to the wrong
            // video is caught by its name.
            EXPECT_EQ(loaded->segments[1].name, name) << c.what;
            EXPECT_EQ(loaded->videoPath, video) << c.what;
        }
    }
}

// Folders made before videos had folders of their own open as they did.
TEST(ProjectRepository, FoldersOfEarlierBuildsKeepTheirVideo)
{
    QTemporaryDir dir;
    const QString mp4 = dir.filePath("clip.mp4");
    const QString mov = dir.filePath("clip.mov");
    const QString shared = dir.filePath("kadrel-data/clip");
    // Saved elsewhere and moved here with its video.
    QDir().mkpath(shared);
    // The stored path lies in another folder, so the match can only be by file name: clip.mp4 fits
    // and keeps the shared folder, while clip.mov is sent to its own.
    JsonFileWriter::write(shared + "/project.json", sampleProject("/media/old/clip.mp4", "Old").toJson());
    EXPECT_EQ(ProjectRepository::dataDirectory(mp4), shared);
    EXPECT_EQ(ProjectRepository::dataDirectory(mov), dir.filePath("kadrel-data/clip.mov"));

    // A project naming a video this folder is never given to (renamed with
    // its folder) is the shared folder's still, for every video of the name.
    JsonFileWriter::write(shared + "/project.json", sampleProject("/media/old/renamed.mp4", "Old").toJson());
    // renamed.mp4 does not have the base name "clip", so it is no rival for this folder.
    EXPECT_EQ(ProjectRepository::dataDirectory(mp4), shared);
    EXPECT_EQ(ProjectRepository::dataDirectory(mov), shared);
    // So is a folder with no project in it, and one whose project does not read:
    // its load fails and nothing is written over it.
    QFile::remove(shared + "/project.json");
    EXPECT_EQ(ProjectRepository::dataDirectory(mov), shared);
    // The text stops after the first key, so no video name can be read from it.
    JsonFileWriter::writeBytes(shared + "/project.json", "{\"videoPath\": ");
    EXPECT_EQ(ProjectRepository::dataDirectory(mov), shared);
}

// Every file kept for a video goes to the folder the rule gives it.
TEST(ProjectRepository, EveryFileOfAVideoFollowsItsFolder)
{
    QTemporaryDir dir;
    const QString mp4 = dir.filePath("clip.mp4");
    const QString mov = dir.filePath("clip.mov");
    ProjectRepository repository;
    // The save for clip.mp4 takes the shared folder first. clip.mov then has a folder of its own,
    // and a path built from the base name alone would land in the wrong one.
    AsyncTest::run(repository.save(sampleProject(mp4), mp4));
    const QString own = dir.filePath("kadrel-data/clip.mov");
    ASSERT_EQ(ProjectRepository::dataDirectory(mov), own);
    // sidecarPath is handed the folder, while the others find it from the video's path alone.
    const QStringList paths{
        ProjectRepository::projectFilePath(mov),
        WaveformEngine::cachePath(mov),
        VideoService::proxyVideoPath(mov),
        SubtitleDocumentRepository::subtitlePath(mov),
        SubtitleDocumentRepository::legacyPath(mov),
        SubtitleDocumentRepository::rawPath(mov),
        SubtitleDocumentRepository::pendingRawPath(mov),
        SubtitleService::recognitionAudioPath(mov),
        RecognitionTaskRepository::filePath(mov),
        MetadataService::sidecarPath(mov, ProjectRepository::dataDirectory(mov), "-exif.json"),
    };
    for (const QString &path : paths)
        EXPECT_EQ(QFileInfo(path).absolutePath(), own) << path.toStdString();
}

TEST(ProjectRepository, SaveAndLoadRoundTrip)
{
    QTemporaryDir dir;
    const QString video = dir.filePath("My Clip.final.mov");
    ProjectRepository repository;

    // A project that does not exist is an empty result, not an error.
    EXPECT_FALSE(AsyncTest::run(repository.load(video)));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("kadrel-data"))) << "loading creates nothing";

    AsyncTest::run(repository.save(sampleProject(video, "First"), video));
    AsyncTest::run(repository.save(sampleProject(video, "Second"), video));
    const QString file = dir.filePath("kadrel-data/My Clip.final/project.json");
    ASSERT_TRUE(QFileInfo(file).isFile());
    // Two saves must leave one file. Hidden entries are listed as well, so a temporary file left
    // behind by a save would be counted.
    EXPECT_EQ(QDir(dir.filePath("kadrel-data/My Clip.final")).entryList(QDir::Files | QDir::Hidden).size(), 1);

    const auto loaded = AsyncTest::run(repository.load(video));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->segments[1].name, QStringLiteral("Second"));
    EXPECT_EQ(loaded->segments[1].exportSettings->presetId, QStringLiteral("kadrel.builtin.p01"));
    EXPECT_EQ(loaded->cutPoints, (QList<double>{10, 20.25}));
    EXPECT_FALSE(loaded->videoModifiedAt);
    EXPECT_EQ(loaded->lastOpenedAt, QDateTime(QDate(2025, 3, 1), QTime(8, 15, 30), Qt::UTC));

    // The shared file form: a space on both sides of each colon, "/" escaped,
    // whole seconds without a fraction.
    const QByteArray text = readAll(file);
    // The double 10 is written without a fraction, and cutPoints comes first because the keys are
    // sorted.
    EXPECT_TRUE(text.startsWith("{\n  \"cutPoints\" : [\n    10,\n    20.25\n  ],\n")) << text.left(60).toStdString();
    // The expected text needs the same escaping as the file: "/tmp/a" is stored as "\/tmp\/a".
    QByteArray escapedPath = video.toUtf8();
    escapedPath.replace("/", "\\/");
    EXPECT_TRUE(text.contains("\n  \"videoPath\" : \"" + escapedPath + "\"\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("\": ")) << "no colon without a space before it";
    // Parsing undoes the escaped slashes, so the path below can be compared in its plain form.
    const json written = json::parse(text.toStdString());
    // An unset time is left out of the file altogether, not written as null.
    EXPECT_FALSE(written.contains("videoModifiedAt"));
    EXPECT_EQ(written["version"], 3);
    EXPECT_EQ(written["videoPath"], video.toStdString());
    // Sorted keys at every level.
    EXPECT_EQ(written.begin().key(), "cutPoints");
}

TEST(ProjectRepository, PreservedSettingsAreWrittenBackAsRead)
{
    QTemporaryDir dir;
    const QString video = dir.filePath("a.mp4");
    QDir().mkpath(ProjectRepository::dataDirectory(video));
    // crf is a word here and zeta and alpha are extra keys, so the settings survive only if they
    // are carried along as raw JSON.
    const json stored = json::parse(R"({
        "cutPoints": [], "lastOpenedAt": "2025-03-01T08:15:30Z", "segmentPrefix": "", "version": 3,
        "subtitlePointsOfInterest": [], "videoPath": "/v/a.mp4",
        "segments": [{"id":0,"isDiscarded":false,"videoExported":false,"audioExported":false,
                      "exportSettings":{"zeta":1,"crf":"high","alpha":[true]}}]})");
    JsonFileWriter::write(ProjectRepository::projectFilePath(video), stored);
    ProjectRepository repository;
    auto loaded = AsyncTest::run(repository.load(video));
    ASSERT_TRUE(loaded);
    AsyncTest::run(repository.save(*loaded, video));
    const json back = json::parse(readAll(ProjectRepository::projectFilePath(video)).toStdString());
    // These objects compare by key and value, so the order of the keys in the file plays no part.
    EXPECT_EQ(back["segments"][0]["exportSettings"], stored["segments"][0]["exportSettings"]);
}

TEST(ProjectRepository, LoadFailuresLeaveTheFileAlone)
{
    QTemporaryDir dir;
    ProjectRepository repository;

    // A folder where the project file should be.
    const QString folderVideo = dir.filePath("f.mp4");
    // mkpath creates project.json itself as a folder, so the path exists but cannot be read as a
    // file.
    QDir().mkpath(ProjectRepository::projectFilePath(folderVideo));
    EXPECT_THROW(AsyncTest::run(repository.load(folderVideo)), KadrelError);

    // Files that do not decode.
    const std::vector<QByteArray> broken{
        "{not json",
        R"({"cutPoints":[],"lastOpenedAt":"2025-03-01T08:15:30.250Z","segmentPrefix":"","segments":[],"subtitlePointsOfInterest":[],"version":3,"videoPath":"x"})",
        R"({"cutPoints":[],"lastOpenedAt":"2025-03-01T08:15:30Z","segments":[],"subtitlePointsOfInterest":[],"version":3,"videoPath":"x"})",
    };
    // The first text is not JSON at all. The other two parse but do not decode: one has a fraction
    // in lastOpenedAt, the other lacks segmentPrefix.
    for (const QByteArray &bytes : broken) {
        const QString video = dir.filePath("b.mp4");
        QDir().mkpath(ProjectRepository::dataDirectory(video));
        JsonFileWriter::writeBytes(ProjectRepository::projectFilePath(video), bytes);
        // This is the base class of the library's exceptions, so it covers syntax errors as well
        // as missing or wrong fields.
        EXPECT_THROW(AsyncTest::run(repository.load(video)), nlohmann::json::exception) << bytes.toStdString();
        EXPECT_EQ(readAll(ProjectRepository::projectFilePath(video)), bytes);
    }
}

TEST(ProjectRepository, SaveFailuresKeepThePreviousFile)
{
    QTemporaryDir dir;
    ProjectRepository repository;
    const QString video = dir.filePath("c d.e.mp4");
    AsyncTest::run(repository.save(sampleProject(video), video));
    // Taken before the failing save, so the comparison below is with the bytes of the good one.
    const QByteArray before = readAll(ProjectRepository::projectFilePath(video));

    ProjectData nan = sampleProject(video);
    // JSON has no form for NaN, so the writer has to refuse it, and must do so before the earlier
    // file is replaced.
    nan.cutPoints.append(std::nan(""));
    EXPECT_THROW(AsyncTest::run(repository.save(nan, video)), JsonWriteError);
    EXPECT_EQ(readAll(ProjectRepository::projectFilePath(video)), before);

    // A file where the data folder should be.
    const QString blocked = dir.filePath("sub/x.mp4");
    QDir().mkpath(dir.filePath("sub"));
    // A plain file now holds the name kadrel-data, so no folder can be made there. This failure
    // comes as a KadrelError, unlike the JsonWriteError for data that cannot be written.
    JsonFileWriter::writeBytes(dir.filePath("sub/kadrel-data"), "file");
    EXPECT_THROW(AsyncTest::run(repository.save(sampleProject(blocked), blocked)), KadrelError);
}

// A video on a disk mounted read-only: its project cannot be saved, and the
// message says why (not merely that a folder could not be made).
TEST(ProjectRepository, ASaveOntoAReadOnlyDiskSaysItIsReadOnly)
{
    // The video is made in the callback because no file can be created once the disk is read-only.
    ReadOnlyDisk disk([](const QString &root) { QFile(root + QStringLiteral("/clip.mp4")).open(QIODevice::WriteOnly); });
    if (!disk.readOnly())
        GTEST_SKIP() << "no read-only tmpfs can be mounted here";
    const QString video = disk.filePath(QStringLiteral("clip.mp4"));
    ProjectRepository repository;
    try {
        AsyncTest::run(repository.save(sampleProject(video), video));
        FAIL() << "saved onto a read-only disk";
    } catch (const KadrelError &error) {
        // The detail must contain the system's own text for EROFS; other words may stand around
        // it.
        EXPECT_TRUE(error.detail().contains(SystemErrorText::of(EROFS))) << error.detail().toStdString();
    }
}

TEST(ProjectRepository, OperationsRunInCallOrder)
{
    QTemporaryDir dir;
    const QString video = dir.filePath("order.mp4");
    ProjectRepository repository;
    // All three operations are started before any is waited for. The load is waited for first and
    // must still see "two", which holds only if both saves ran ahead of it and in order.
    auto first = repository.save(sampleProject(video, "one"), video);
    auto second = repository.save(sampleProject(video, "two"), video);
    auto read = repository.load(video);
    const auto loaded = AsyncTest::run(std::move(read));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->segments[1].name, QStringLiteral("two"));
    // The saves are waited for too, so that an error in either would come out here.
    AsyncTest::run(std::move(first));
    AsyncTest::run(std::move(second));
}

TEST(ProjectRepository, FilesInTheEarlierFormStillLoad)
{
    // "key": value with plain slashes, as earlier builds wrote it.
    QTemporaryDir dir;
    const QString video = dir.filePath("old.mp4");
    QDir().mkpath(ProjectRepository::dataDirectory(video));
    const QByteArray old = R"({
  "cutPoints": [1.5],
  "lastOpenedAt": "2025-03-01T08:15:30Z",
  "segmentPrefix": "Clip",
  "segments": [{"audioExported": false, "id": 0, "isDiscarded": false, "videoExported": false},
               {"audioExported": false, "id": 1, "isDiscarded": false, "videoExported": false}],
  "subtitlePointsOfInterest": [],
  "version": 3,
  "videoPath": "/v/old.mp4"
}
)";
    JsonFileWriter::writeBytes(ProjectRepository::projectFilePath(video), old);
    ProjectRepository repository;
    const auto loaded = AsyncTest::run(repository.load(video));
    ASSERT_TRUE(loaded);
    // The path comes back as it was stored, not as the path the load was asked for.
    EXPECT_EQ(loaded->videoPath, QStringLiteral("/v/old.mp4"));
    EXPECT_EQ(loaded->cutPoints, QList<double>{1.5});
}

TEST(ProjectRepository, WhatIsNotASaneRegularFileFailsAtOnceAndIsLeftAlone)
{
    QTemporaryDir dir;
    ProjectRepository repository;
    // Makes the folder only; each case below then puts its own odd entry where project.json
    // belongs.
    auto prepare = [&](const char *name) {
        const QString video = dir.filePath(QString::fromLatin1(name));
        QDir().mkpath(ProjectRepository::dataDirectory(video));
        return video;
    };

    // A FIFO with no writer would block a plain read for ever, and with it the
    // repository's worker: every later save and quitting.
    const QString fifoVideo = prepare("fifo.mp4");
    // Mode 0600 lets the owner read and write, so missing permission is not what makes the load
    // fail.
    ASSERT_EQ(::mkfifo(QFile::encodeName(ProjectRepository::projectFilePath(fifoVideo)).constData(), 0600), 0);
    // An endless device behind a link.
    const QString deviceVideo = prepare("device.mp4");
    // The link itself looks like an ordinary entry; only its target shows that this is not a
    // regular file.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), ProjectRepository::projectFilePath(deviceVideo)));
    // Larger than any project (sparse: costs no disk).
    const QString hugeVideo = prepare("huge.mp4");
    {
        QFile huge(ProjectRepository::projectFilePath(hugeVideo));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // resize only sets the length, 65 * 1024 * 1024 = 68,157,440 bytes, so the size limit has
        // to lie below that.
        ASSERT_TRUE(huge.resize(qint64(65) * 1024 * 1024));
    }

    QElapsedTimer timer;
    timer.start();
    // The three loads go through one repository in turn, so a load that never ended would keep the
    // test from going on.
    for (const QString &video : {fifoVideo, deviceVideo, hugeVideo}) {
        try {
            AsyncTest::run(repository.load(video));
            ADD_FAILURE() << video.toStdString() << " loaded";
        } catch (const KadrelError &error) {
            // fileIOFailed, not a JSON exception: the file is turned down as a file, before its
            // content is parsed.
            EXPECT_EQ(error.errorCase(), KadrelError::Case::fileIOFailed) << video.toStdString();
        }
    }
    EXPECT_TRUE(QFileInfo(ProjectRepository::projectFilePath(fifoVideo)).exists());
    // The link must still be a link, neither removed nor replaced by a regular file.
    EXPECT_TRUE(QFileInfo(ProjectRepository::projectFilePath(deviceVideo)).isSymLink());
    // The worker is free again.
    const QString after = dir.filePath("after.mp4");
    AsyncTest::run(repository.save(sampleProject(after), after));
    EXPECT_TRUE(AsyncTest::run(repository.load(after)));
}

TEST(ProjectRepository, DeepNestingIsADecodingErrorAndTheFileIsKept)
{
    // Kept-verbatim settings nested 20,000 deep once overflowed the stack when
    // copied and written back; 4,000 deep made every save grow the file.
    QTemporaryDir dir;
    ProjectRepository repository;
    const QString video = dir.filePath("deep.mp4");
    QDir().mkpath(ProjectRepository::dataDirectory(video));
    // Counted in brackets under "x", 70 is refused and the 50 further down is accepted, so the
    // limit lies between them. Four outer levels (the project, segments, the segment and
    // exportSettings) make that 74 and 54 in all.
    for (int depth : {70, 4000, 20000}) {
        // Every bracket is closed, so the text is valid JSON and only its depth can make the load
        // fail.
        const QByteArray bytes = QByteArray(R"({"cutPoints":[],"lastOpenedAt":"2025-03-01T08:15:30Z",)")
                                 + R"("segmentPrefix":"","subtitlePointsOfInterest":[],"version":3,"videoPath":"x",)"
                                 + R"("segments":[{"id":0,"isDiscarded":false,"videoExported":false,"audioExported":false,)"
                                 + R"("exportSettings":{"crf":"high","x":)" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}}]}";
        JsonFileWriter::writeBytes(ProjectRepository::projectFilePath(video), bytes);
        EXPECT_THROW(AsyncTest::run(repository.load(video)), nlohmann::json::exception) << depth;
        // A refused load must not write a shortened or repaired project over the file.
        EXPECT_EQ(readAll(ProjectRepository::projectFilePath(video)), bytes);
    }

    // Nesting well inside the limit is kept and written back unchanged.
    const QByteArray fine = QByteArray(R"({"cutPoints":[],"lastOpenedAt":"2025-03-01T08:15:30Z",)")
                            + R"("segmentPrefix":"","subtitlePointsOfInterest":[],"version":3,"videoPath":"x",)"
                            + R"("segments":[{"id":0,"isDiscarded":false,"videoExported":false,"audioExported":false,)"
                            + R"("exportSettings":{"crf":"high","x":)" + QByteArray(50, '[') + QByteArray(50, ']') + "}}]}";
    // The stored videoPath "x" does not name deep.mp4, yet the folder stays with this video, so
    // the load and the save below both use this same file.
    JsonFileWriter::writeBytes(ProjectRepository::projectFilePath(video), fine);
    const auto loaded = AsyncTest::run(repository.load(video));
    ASSERT_TRUE(loaded);
    AsyncTest::run(repository.save(*loaded, video));
    const json back = json::parse(readAll(ProjectRepository::projectFilePath(video)).toStdString());
    // Both sides are parsed first, so the writer's different spacing does not matter and only the
    // settings are compared.
    EXPECT_EQ(back["segments"][0]["exportSettings"], json::parse(fine.toStdString())["segments"][0]["exportSettings"]);
}
