/*
 * Checks how a video service turns ffprobe's answers into facts about a file, and its failures
 * into typed errors. Some tests probe small files made on the spot with ffmpeg, others put a shell
 * script in ffprobe's place to make it fail, hang, count its runs or answer nonsense. The parsing
 * tests skip the tool and hand JSON text straight to the static parser. Asynchronous calls are
 * driven to their end by the async helper, which lets their exceptions reach the test.
 */
#include "Services/Video/VideoService.h"

#include "Foundation/CancellationError.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nPlatformKeys.h"
#include "Localization/L10nRuntime.h"
#include "Models/KadrelError.h"
#include "support/AsyncTest.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <cstdio>
#include <functional>

using namespace std::chrono_literals;

namespace {

// Gives the case of the KadrelError a probe ends with; other exceptions pass through. A probe that
// succeeds is recorded as a test failure, and the value returned after that just fills the return
// type.
KadrelError::Case probeErrorCase(VideoService &service, const QString &path,
                                 CancellationToken token = CancellationToken::none())
{
    try {
        AsyncTest::run(service.videoInfo(path, token));
    } catch (const KadrelError &error) {
        return error.errorCase();
    }
    ADD_FAILURE() << "no KadrelError";
    return KadrelError::Case::toolNotFound;
}

// Needs neither a file nor a tool: the path supplies the file name and the extension, and 42
// stands in for the file size.
VideoInfo parse(const char *json, const QString &path = QStringLiteral("/v/clip.MP4"))
{
    return VideoService::parse(QByteArray(json), path, 42);
}

// ---- Probing real files ------------------------------------------------------

class VideoServiceProbe : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    VideoService service{MediaToolTestSupport::systemTools()};
};

TEST_F(VideoServiceProbe, ProResTenBitClip)
{
    const QString path = dir.filePath(QStringLiteral("master.mov"));
    ASSERT_TRUE(TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30000/1001", "-frames:v", "3",
                                   "-c:v", "prores_ks", "-profile:v", "3", "-pix_fmt", "yuv422p10le", path}));
    const VideoInfo info = AsyncTest::run(service.videoInfo(path));
    EXPECT_EQ(info.width, 1920);
    EXPECT_EQ(info.height, 1080);
    // 30000/1001 is 29.97003, hence the tolerance.
    EXPECT_NEAR(info.frameRate, 29.97, 0.001);
    EXPECT_EQ(info.bitDepth, 10);
    EXPECT_EQ(info.codecName, QStringLiteral("prores"));
    EXPECT_EQ(info.pixFmt, QStringLiteral("yuv422p10le"));
    EXPECT_EQ(info.format, QStringLiteral("mov"));
    EXPECT_EQ(info.fileName, QStringLiteral("master.mov"));
    EXPECT_EQ(info.fileSize, QFileInfo(path).size());
    // Three frames last 3 * 1001 / 30000 = 0.1001 s, just above this bound.
    EXPECT_GT(info.duration, 0.09);
    EXPECT_TRUE(info.audioCodecName.isEmpty());
    // Without a sound stream the bitrate is absent, not zero.
    EXPECT_EQ(info.audioBitrateKbps, std::nullopt);
    EXPECT_EQ(info.sourcePixelFormat().chroma, ChromaSubsampling::chroma422);
}

TEST_F(VideoServiceProbe, ClipWithAudioRotationAndAnOptionLikeName)
{
    // A file named like an option must be read as a file, also when given relative.
    const QString plain = dir.filePath(QStringLiteral("plain.mp4"));
    ASSERT_TRUE(TestMedia::makeClip(plain, 1.0));
    const QString tricky = dir.filePath(QStringLiteral("-i.mp4"));
    // The output is given here by its absolute path, so ffmpeg does not take the name for an
    // option; the probe below gets the bare name.
    ASSERT_TRUE(TestMedia::ffmpeg({"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90", tricky}));

    // The current directory belongs to the whole process. It is put back before any ASSERT can
    // leave the test, and EXPECT_NO_THROW keeps an exception from skipping that step.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    VideoInfo info;
    EXPECT_NO_THROW(info = AsyncTest::run(service.videoInfo(QStringLiteral("-i.mp4"))));
    QDir::setCurrent(previous);

    // The relative name comes back as an absolute path.
    EXPECT_EQ(info.filePath, tricky);
    // The width is that of the stored picture; the rotation is reported beside it and not applied
    // to it.
    EXPECT_EQ(info.width, 320);
    // ffmpeg versions differ in the sign they give a "rotate=90" tag.
    EXPECT_TRUE(info.rotation == 90 || info.rotation == 270) << info.rotation;
    EXPECT_EQ(info.audioCodecName, QStringLiteral("aac"));
    EXPECT_GT(info.audioDuration, 0.5);
    ASSERT_TRUE(info.audioBitrateKbps.has_value());
    EXPECT_GT(*info.audioBitrateKbps, 0);
    EXPECT_EQ(AsyncTest::run(service.audioCodec(tricky)), QStringLiteral("aac"));
}

// This question has no error of its own: a file without sound and a file that is not there both
// give an empty name.
TEST_F(VideoServiceProbe, AudioCodecIsEmptyWithoutAudioOrOnFailure)
{
    const QString silent = dir.filePath(QStringLiteral("video-only.mp4"));
    ASSERT_TRUE(TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x64:rate=5:duration=1", "-c:v", "libx264",
                                   "-preset", "ultrafast", silent}));
    EXPECT_TRUE(AsyncTest::run(service.audioCodec(silent)).isEmpty());
    EXPECT_TRUE(AsyncTest::run(service.audioCodec(dir.filePath(QStringLiteral("missing.mp4")))).isEmpty());
}

TEST_F(VideoServiceProbe, CreationTime)
{
    const QString tagged = dir.filePath(QStringLiteral("tagged.mp4"));
    ASSERT_TRUE(TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x64:rate=5:duration=1", "-c:v", "libx264",
                                   "-preset", "ultrafast", "-metadata", "creation_time=2023-07-01T10:20:30.000000Z",
                                   tagged}));
    EXPECT_EQ(AsyncTest::run(service.videoCreationTime(tagged)),
              QDateTime(QDate(2023, 7, 1), QTime(10, 20, 30), Qt::UTC));

    // With the metadata dropped there is no creation tag, and the file's modification time is the
    // answer instead.
    const QString untagged = dir.filePath(QStringLiteral("untagged.mp4"));
    ASSERT_TRUE(TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x64:rate=5:duration=1", "-c:v", "libx264",
                                   "-preset", "ultrafast", "-map_metadata", "-1", untagged}));
    // A date years back cannot be mistaken for the moment the file was made by this test.
    const QDateTime modified = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
    {
        // setFileTime needs an open file, and the block closes it again before the probe reads the
        // time.
        QFile file(untagged);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(AsyncTest::run(service.videoCreationTime(untagged)), modified);
}

// One run answers what the three separate questions answer, for files with and
// without audio, creation time and rotation; and fails as the media facts do.
TEST_F(VideoServiceProbe, SourceFactsAnswerAsTheThreeQuestionsDo)
{
    const QString full = dir.filePath(QStringLiteral("full.mp4"));
    ASSERT_TRUE(TestMedia::makeClip(dir.filePath(QStringLiteral("plain.mp4")), 1.0));
    ASSERT_TRUE(TestMedia::ffmpeg({"-i", dir.filePath(QStringLiteral("plain.mp4")), "-c", "copy", "-metadata:s:v:0",
                                   "rotate=90", "-metadata", "creation_time=2023-07-01T10:20:30.000000Z", full}));
    // The counterpart of the full clip: no sound, no rotation and no creation time, so the
    // fallbacks of the separate questions are compared too.
    const QString bare = dir.filePath(QStringLiteral("bare.mp4"));
    ASSERT_TRUE(TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x64:rate=5:duration=1", "-c:v", "libx264",
                                   "-preset", "ultrafast", "-map_metadata", "-1", bare}));

    for (const QString &path : {full, bare}) {
        const VideoService::SourceFacts facts = AsyncTest::run(service.sourceFacts(path));
        EXPECT_EQ(facts.info, AsyncTest::run(service.videoInfo(path))) << path.toStdString();
        EXPECT_EQ(facts.audioCodec, AsyncTest::run(service.audioCodec(path))) << path.toStdString();
        EXPECT_EQ(facts.creationTime, AsyncTest::run(service.videoCreationTime(path))) << path.toStdString();
        // The report is ffprobe's JSON text, kept beside the values read from it.
        EXPECT_TRUE(facts.fullReport.contains("\"streams\"")) << path.toStdString();
    }
    EXPECT_EQ(AsyncTest::run(service.sourceFacts(full)).audioCodec, QStringLiteral("aac"));
    EXPECT_TRUE(AsyncTest::run(service.sourceFacts(bare)).audioCodec.isEmpty());

    const QString text = dir.filePath(QStringLiteral("notes.mp4"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a video");
    file.close();
    // A text file does not lead to this case, so if sourceFacts threw nothing, the comparison
    // below would fail.
    KadrelError::Case factsCase = KadrelError::Case::toolNotFound;
    try {
        AsyncTest::run(service.sourceFacts(text));
    } catch (const KadrelError &error) {
        factsCase = error.errorCase();
    }
    EXPECT_EQ(factsCase, probeErrorCase(service, text));
}

// A run after another asks ffprobe nothing while the file stays as it was;
// any change to it (rewritten in place, another renamed over it) is probed
// again, and what is answered is the new file's.
TEST_F(VideoServiceProbe, SourceFactsAreProbedAgainOnlyWhenTheFileChanged)
{
    const QString runs = dir.filePath(QStringLiteral("runs"));
    // A service of its own, separate from the fixture's: the script logs a line and then becomes
    // the real ffprobe, so probes made through the fixture's service for comparison do not count.
    VideoService counted(MediaToolTestSupport::fakeProbe(
        dir.path(), QStringLiteral("echo run >> '%1'\nexec '%2' \"$@\"\n")
                        .arg(runs, MediaToolTestSupport::systemTools().ffprobeURL())));
    // Reads the log afresh at each call; a log that is not there yet means no run.
    const auto probeRuns = [&] {
        QFile file(runs);
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    };
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(TestMedia::makeClip(clip, 1.0));
    const VideoService::SourceFacts first = AsyncTest::run(counted.sourceFacts(clip));
    // The second and third calls have to repeat the first answer in full, the raw report included,
    // without adding to the one logged run.
    for (int run = 2; run <= 3; ++run) {
        SCOPED_TRACE(run);
        const VideoService::SourceFacts again = AsyncTest::run(counted.sourceFacts(clip));
        EXPECT_EQ(again.info, first.info);
        EXPECT_EQ(again.audioCodec, first.audioCodec);
        EXPECT_EQ(again.creationTime, first.creationTime);
        EXPECT_EQ(again.fullReport, first.fullReport);
    }
    EXPECT_EQ(probeRuns(), 1);

    // The lengths, 2 s and 3 s, differ from each other and from the first clip's 1 s, so the
    // duration shows which content was read.
    struct Change {
        const char *name;
        double seconds;
        bool renamedOver;
    };
    int expectedRuns = 1;
    for (const Change &change : {Change{"rewritten in place", 2.0, false}, Change{"another renamed over it", 3.0, true}}) {
        SCOPED_TRACE(change.name);
        if (change.renamedOver) {
            const QString other = dir.filePath(QStringLiteral("other.mp4"));
            ASSERT_TRUE(TestMedia::makeClip(other, change.seconds));
            // std::rename replaces an existing target on POSIX systems, while QFile::rename
            // refuses to. The path then leads to another file, although nothing wrote to the old
            // one.
            ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(clip).constData()), 0);
        } else {
            ASSERT_TRUE(TestMedia::makeClip(clip, change.seconds));
        }
        const VideoService::SourceFacts facts = AsyncTest::run(counted.sourceFacts(clip));
        // The expected count goes up by one for each change: 2 after the rewrite, 3 after the
        // rename.
        EXPECT_EQ(probeRuns(), ++expectedRuns);
        EXPECT_NEAR(facts.info.duration, change.seconds, 0.1);
        EXPECT_EQ(facts.info, AsyncTest::run(service.videoInfo(clip)));
        // The new facts are remembered in their turn, so asking again adds no run.
        AsyncTest::run(counted.sourceFacts(clip));
        EXPECT_EQ(probeRuns(), expectedRuns);
    }
}

// The timeline starts with the first frame, where ffmpeg's "-ss" counts from,
// whatever the file's clock says there; and the player's clock is placed on it.
TEST_F(VideoServiceProbe, TheTimelineRunsFromTheFirstFrameToTheEndOnEveryClock)
{
    const QString plain = dir.filePath(QStringLiteral("plain.mp4"));
    // A keyframe every 30 frames is one per second at this rate. The cut at 1.1 s therefore falls
    // between keyframes, and a stream copy has to carry frames from before the cut.
    const QStringList clip{"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=30:duration=4", "-f", "lavfi", "-i",
                           "sine=duration=4", "-c:v", "libx264", "-g", "30", "-pix_fmt", "yuv420p", "-c:a", "aac",
                           "-shortest"};
    ASSERT_TRUE(TestMedia::ffmpeg(clip + QStringList{plain}));
    struct Case {
        const char *name;
        // Arguments that make the file from the plain clip; an empty list means the plain clip
        // itself.
        QStringList made; // from the plain clip
        double playerClockStart;
        bool seeksWithoutIndex;
        // A negative value marks a start that is not pinned down exactly; it is then only checked
        // to lie below 0.1 s.
        double audioStart;
        double playerDurationOffset = 0;
    };
    const QList<Case> cases{
        {"plain.mp4", {}, 0, false, 0},
        // Camera and recorder files: the clock starts at 2 s (the sound a
        // little earlier, by the encoder's priming), and the player counts an
        // MP4 from its movie's zero, so it shows the first frame at 2 s.
        {"late.mp4", {"-i", plain, "-c", "copy", "-output_ts_offset", "2"}, 2, false, 0},
        // Cut by stream copy: frames before 0 that the edit list hides.
        {"cut.mp4", {"-ss", "1.1", "-i", plain, "-c", "copy"}, 0, false, 0},
        // The player counts MPEG-TS from its first timestamp (about 1.4 s).
        {"broadcast.ts", {"-i", plain, "-c", "copy"}, 0, true, -1},
        // Matroska keeps the sound's priming, 23 ms before the first frame,
        // the file's first packet, where the player starts its clock; it
        // gives the length from the container's zero.
        {"plain.mkv", {"-i", plain, "-c", "copy"}, -0.023, false, 0, 0.023},
        {"late.mkv", {"-i", plain, "-c", "copy", "-output_ts_offset", "2"}, -0.023, false, 0, 2.0},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        if (!c.made.isEmpty()) {
            ASSERT_TRUE(TestMedia::ffmpeg(c.made + QStringList{path})) << c.name;
        }
        const VideoInfo info = AsyncTest::run(service.videoInfo(path));
        // The cut file keeps what follows 1.1 s of the 4 s, so 2.9 s; the other files keep the
        // full length, whatever their clock starts at.
        const double expected = QString::fromLatin1(c.name) == QLatin1String("cut.mp4") ? 2.9 : 4.0;
        EXPECT_NEAR(info.duration, expected, 0.03) << c.name;
        EXPECT_NEAR(info.playerClockStart, c.playerClockStart, 0.03) << c.name;
        EXPECT_NEAR(info.playerDurationOffset, c.playerDurationOffset, 0.03) << c.name;
        EXPECT_EQ(info.seeksWithoutIndex, c.seeksWithoutIndex) << c.name;
        // The sound starts with the picture, or a little before it in MPEG-TS
        // and Matroska (its first timestamp, the timeline's 0, is the sound's).
        if (c.audioStart >= 0)
            EXPECT_NEAR(info.audioStartTime, c.audioStart, 1e-6) << c.name;
        else
            EXPECT_LT(info.audioStartTime, 0.1) << c.name;
    }
}

TEST(VideoServiceRFC3339, OnlyTheFractionalInternetFormParses)
{
    EXPECT_EQ(VideoService::parseRFC3339(QStringLiteral("2023-07-01T10:20:30.000000Z")),
              QDateTime(QDate(2023, 7, 1), QTime(10, 20, 30), Qt::UTC));
    // The offset is taken off and the fraction kept as milliseconds: 12:20:30.5 at +02:00 is
    // 10:20:30.500 in UTC.
    EXPECT_EQ(VideoService::parseRFC3339(QStringLiteral("2023-07-01T12:20:30.5+02:00")),
              QDateTime(QDate(2023, 7, 1), QTime(10, 20, 30, 500), Qt::UTC));
    // Among the refused forms are a valid time without a fraction, one without the T and the zone,
    // and a month 13. They give no value instead of an error or a guessed date.
    for (const char *other : {"2023-07-01T10:20:30Z", "2023-07-01 10:20:30", "2023-13-01T10:20:30.0Z", "", "N/A"})
        EXPECT_EQ(VideoService::parseRFC3339(QString::fromLatin1(other)), std::nullopt) << other;
}

// ---- Failures of the tool ----------------------------------------------------

TEST(VideoServiceFailures, ToolFailuresBecomeProbeErrors)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("x.mp4"));
    // An empty file is enough for the scripts, which do not read it, but it has to exist: a
    // missing video is refused before the tool is started.
    QFile(clip).open(QIODevice::WriteOnly);

    VideoService exits(MediaToolTestSupport::fakeProbe(dir.path(), QStringLiteral("exit 3\n")));
    EXPECT_EQ(probeErrorCase(exits, clip), KadrelError::Case::ffprobeFailed);

    // A tool that cannot be started ends in the same case as one that starts and exits with an
    // error.
    VideoService missing(ToolLocator(QStringLiteral("/nonexistent/ffmpeg"), QStringLiteral("/nonexistent/ffprobe"),
                                     std::nullopt, ToolSource::systemPath));
    EXPECT_EQ(probeErrorCase(missing, clip), KadrelError::Case::ffprobeFailed);

    // The script exits with 0, so the run itself succeeds and the fault is found in reading its
    // output, which has a case of its own.
    VideoService garbage(MediaToolTestSupport::fakeProbe(dir.path(), QStringLiteral("echo 'not json {'\n")));
    EXPECT_EQ(probeErrorCase(garbage, clip), KadrelError::Case::ffprobeParseFailed);

    // A failing probe never stops the creation time: it falls back to the file's time.
    const QDateTime created = AsyncTest::run(exits.videoCreationTime(clip));
    EXPECT_EQ(created, QFileInfo(clip).lastModified().toUTC());
}

// A file ffprobe cannot read is refused with ffprobe's own reason, its last
// error line, rather than with its exit status.
TEST(VideoServiceFailures, AnUnreadableFileIsRefusedWithFFprobesOwnReason)
{
    QTemporaryDir dir;
    const QString whole = dir.filePath(QStringLiteral("whole.mp4"));
    ASSERT_TRUE(TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x64:rate=5:duration=2", "-c:v", "libx264",
                                   "-preset", "ultrafast", whole}));
    QFile source(whole);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    const QList<std::pair<const char *, QByteArray>> files{
        {"text.mp4", QByteArray("Shopping list: milk, bread\n")},
        {"empty.mp4", QByteArray()},
        {"truncated.mp4", bytes.left(bytes.size() / 2)}, // its index comes last and is cut off
    };
    VideoService service(MediaToolTestSupport::systemTools());
    for (const auto &[name, content] : files) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        try {
            AsyncTest::run(service.videoInfo(path));
            ADD_FAILURE() << "read";
        } catch (const KadrelError &error) {
            EXPECT_EQ(error.errorCase(), KadrelError::Case::ffprobeFailed);
            // ffprobe's error line names the file before this text; the detail holds the reason
            // alone.
            EXPECT_EQ(error.detail(), QStringLiteral("Invalid data found when processing input"));
        }
    }
}

// A copy or a download that stopped short, or a file whose media was cut
// away from its index: ffprobe reads the index as a whole video, which would
// play as a black picture. Opening it says the pictures and sound are missing,
// or, where some of them came, that the file is shorter than its index.
TEST(VideoServiceFailures, AFileWhoseMediaDataIsMissingSaysSo)
{
    QTemporaryDir dir;
    const QString front = dir.filePath(QStringLiteral("index-first.mp4"));
    const QString back = dir.filePath(QStringLiteral("index-last.mp4"));
    for (const QString &path : {front, back}) {
        QStringList arguments{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=8", "-f", "lavfi", "-i",
                              "sine=duration=8", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"};
        // The faststart flag moves the index ("moov") in front of the media ("mdat"); without it
        // ffmpeg writes the index last.
        if (path == front)
            arguments << "-movflags" << "+faststart";
        ASSERT_TRUE(TestMedia::ffmpeg(arguments << path));
    }
    const auto bytesOf = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray first = bytesOf(front);
    const QByteArray last = bytesOf(back);
    // Where each file's boxes lie: "ftyp", then "moov" and "mdat" in either order.
    const auto boxAt = [](const QByteArray &bytes, const char *type) {
        // Walks the top-level boxes. Each starts with a four-byte big-endian size and a four-byte
        // type, and the size includes this header, so adding it leads to the next box. The result
        // is the offset and size of the first box of that type, or -1 and 0 if there is none.
        for (qsizetype at = 0; at + 8 <= bytes.size();) {
            const quint32 size = qFromBigEndian<quint32>(bytes.constData() + at);
            if (bytes.mid(at + 4, 4) == type)
                return std::pair{at, qsizetype(size)};
            at += size;
        }
        return std::pair{qsizetype(-1), qsizetype(0)};
    };
    const auto [firstData, firstDataSize] = boxAt(first, "mdat");
    const auto [lastData, lastDataSize] = boxAt(last, "mdat");
    // Above 0 rules out a box that was not found, at -1, as well as one at the very start, where
    // "ftyp" belongs.
    ASSERT_GT(firstData, 0);
    ASSERT_GT(lastData, 0);

    struct Case {
        const char *name;
        QByteArray bytes;
        // Opening has to fail because none of the media is there. With both flags false the file
        // opens and nothing is reported as cut off.
        bool missing;
        bool cutShort; // opens, and says the file is shorter than its index
    };
    // The files are cut at box borders. Ending at firstData drops the media box with its header; 9
    // bytes more keep the 8-byte header and one byte of media. For the index-last file the media
    // box is taken out of the middle and the index moves up against the boxes before it.
    const QList<Case> cases{
        {"index first, the media never came", first.left(firstData), true, false},
        {"index first, one byte of media came", first.left(firstData + 9), false, true},
        {"index first, a tenth of the media came", first.left(firstData + firstDataSize / 10), false, true},
        {"index last, its media cut away", last.left(lastData) + last.mid(lastData + lastDataSize), true, false},
        {"whole", first, false, false},
        {"whole, index last", last, false, false},
    };
    VideoService service(MediaToolTestSupport::systemTools());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')) + ".mp4");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        try {
            const VideoInfo info = AsyncTest::run(service.videoInfo(path));
            // Reached when the file opened, which is wrong for the cases marked missing.
            EXPECT_FALSE(c.missing) << "opened as " << info.duration << " s of video";
            if (c.cutShort) {
                // The index points past the bytes that came, but not past the end of the whole
                // file, which gives both bounds.
                EXPECT_GT(info.indexedDataEnd, info.fileSize);
                EXPECT_LE(info.indexedDataEnd, first.size());
            } else {
                // Zero says that the index points at nothing beyond the end of the file.
                EXPECT_EQ(info.indexedDataEnd, 0);
            }
        } catch (const KadrelError &error) {
            EXPECT_TRUE(c.missing) << error.message().toStdString();
            // The probe itself succeeded, so this is a file error with a translated reason and not
            // an ffprobe failure.
            EXPECT_EQ(error.errorCase(), KadrelError::Case::fileIOFailed);
            EXPECT_EQ(error.detail(), L10nRuntime::text(L10nKeys::Reason::videoDataMissing));
        }
    }
}

TEST(VideoServiceFailures, AFileGoneAfterAGoodProbeIsSaidToBeMissing)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("gone.mp4"));
    // The file has to be there at first, or the probe would not be run at all.
    QFile(clip).open(QIODevice::WriteOnly);
    // The probe answers, and the file is deleted before its size is read.
    VideoService service(
        MediaToolTestSupport::fakeProbe(dir.path(), QStringLiteral("rm -f '%1'\necho '{}'\n").arg(clip)));
    EXPECT_EQ(probeErrorCase(service, clip), KadrelError::Case::sourceMissing);
}

// A video deleted or moved away is named as missing, with its path, by every
// probe that an open or an export starts; ffprobe is not even run.
TEST(VideoServiceFailures, AMissingVideoIsSaidToBeMissingWithItsPath)
{
    QTemporaryDir dir;
    const QString ran = dir.filePath(QStringLiteral("ran"));
    // The script leaves a marker behind when it runs. The check at the end that there is no marker
    // proves that the missing file was noticed before ffprobe was started.
    VideoService service(
        MediaToolTestSupport::fakeProbe(dir.path(), QStringLiteral("touch '%1'\nexit 1\n").arg(ran)));
    const QString clip = dir.filePath(QStringLiteral("moved away.mp4"));
    // Wrapped as functions without a result, so that one loop can run questions whose answers
    // differ in type.
    const std::function<void()> probes[] = {
        [&] { AsyncTest::run(service.videoInfo(clip)); },
        [&] { AsyncTest::run(service.sourceFacts(clip)); },
    };
    for (const auto &probe : probes) {
        try {
            probe();
            ADD_FAILURE() << "no error";
        } catch (const KadrelError &error) {
            EXPECT_EQ(error.errorCase(), KadrelError::Case::sourceMissing);
            EXPECT_EQ(error.detail(), clip);
            EXPECT_EQ(error.message(), L10nRuntime::text(L10nPlatformKeys::Video::missing, {clip}));
        }
    }
    EXPECT_FALSE(QFileInfo::exists(ran));
}

TEST(VideoServiceFailures, HungProbeTimesOutAndTheQueueMovesOn)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("x.mp4"));
    QFile(clip).open(QIODevice::WriteOnly);
    // Hangs for the first call only, answers at once afterwards.
    const QString marker = dir.filePath(QStringLiteral("hung-once"));
    // The marker is made before the sleep, so the next call finds it and answers. exec makes sleep
    // the tool's own process, so stopping the tool stops the sleep and leaves no child behind.
    const QString body = QStringLiteral("if [ ! -e '%1' ]; then touch '%1'; exec sleep 30; fi\necho '{}'\n").arg(marker);
    // The limit leaves the second, answering probe ample time to start on a
    // busy machine; the hung one is far past it.
    VideoService service(MediaToolTestSupport::fakeProbe(dir.path(), body), VideoService::Options{3000ms});

    // Empty until the first probe has failed, which lets the wait below tell "not yet" from any
    // error case.
    std::optional<KadrelError::Case> first;
    bool secondDone = false;
    // This lambda and the next are named because their coroutines go on using the captures through
    // them while they are suspended.
    auto firstTaskBody = [&]() -> QCoro::Task<void> {
        try {
            auto probing = service.videoInfo(clip);
            co_await std::move(probing);
        } catch (const KadrelError &error) {
            first = error.errorCase();
        }
    };
    auto firstTask = firstTaskBody();
    // Asked while the first probe still hangs. It has to get its answer after the first one has
    // run into the limit; "{}" is a valid report without streams, so the width is 0.
    auto secondTaskBody = [&]() -> QCoro::Task<void> {
        auto probing = service.videoInfo(clip);
        const VideoInfo info = co_await std::move(probing);
        EXPECT_EQ(info.width, 0);
        secondDone = true;
    };
    auto secondTask = secondTaskBody();
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return first.has_value() && secondDone; }, 25000));
    // Running into the time limit is reported as a failed probe; there is no separate case for it
    // here.
    EXPECT_EQ(*first, KadrelError::Case::ffprobeFailed);
    EXPECT_LT(timer.elapsed(), 25000); // well before the hung probe's 30 s
}

TEST(VideoServiceFailures, CancellingStopsARunningProbeAndAQueuedOne)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("x.mp4"));
    QFile(clip).open(QIODevice::WriteOnly);
    VideoService service(MediaToolTestSupport::fakeProbe(dir.path(), QStringLiteral("exec sleep 30\n")));

    CancellationToken running;
    CancellationToken queued;
    int cancelled = 0;
    // The token is a parameter taken by value, so it is kept in the coroutine's own frame;
    // cancelling the test's token has to reach that copy. Only CancellationError is counted, so a
    // cancelled probe that reported a KadrelError would not satisfy the wait.
    auto probe = [&](CancellationToken token) -> QCoro::Task<void> {
        try {
            auto probing = service.videoInfo(clip, token);
            co_await std::move(probing);
        } catch (const CancellationError &) {
            ++cancelled;
        }
    };
    auto a = probe(running);
    auto b = probe(queued);
    // The queued probe is cancelled first, while the one ahead of it still runs, so it has to end
    // without getting its turn. The running one follows 100 ms later and has to be stopped in the
    // middle of its sleep.
    QTimer::singleShot(100, [&] { queued.cancel(); });
    QTimer::singleShot(200, [&] { running.cancel(); });
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return cancelled == 2; }, 20000));
    EXPECT_LT(timer.elapsed(), 20000); // well before the hung probe's 30 s
}

// ---- Reading ffprobe's JSON --------------------------------------------------

TEST(VideoServiceParse, PrimaryVideoStreamSkipsCoverArt)
{
    // The cover art comes first in the list and is passed over because of attached_pic. The
    // fractional height 720.9 is cut to 720, not rounded up.
    const VideoInfo info = parse(R"({"streams":[
        {"codec_type":"video","codec_name":"mjpeg","width":600,"height":600,"disposition":{"attached_pic":1}},
        {"codec_type":"video","codec_name":"h264","width":1280,"height":720.9,"avg_frame_rate":"25/1"}]})");
    EXPECT_EQ(info.codecName, QStringLiteral("h264"));
    EXPECT_EQ(info.height, 720);
    EXPECT_EQ(info.frameRate, 25);

    // With no other picture stream to choose, the cover art is taken after all.
    const VideoInfo onlyArt = parse(R"({"streams":[
        {"codec_type":"video","codec_name":"mjpeg","width":600,"disposition":{"attached_pic":1}}]})");
    EXPECT_EQ(onlyArt.codecName, QStringLiteral("mjpeg"));
    EXPECT_EQ(onlyArt.width, 600);
}

TEST(VideoServiceParse, RotationIsNormalised)
{
    // Angles end up from 0 to 359: 450 - 360 = 90, and -450 + 720 = 270. A fraction is cut off, so
    // 180.7 gives 180, and a number far too large for an int gives 0.
    const std::vector<std::pair<const char *, int>> cases = {
        {"-90", 270}, {"90", 90}, {"450", 90}, {"-450", 270}, {"180.7", 180}, {"0", 0}, {"1e300", 0}};
    for (const auto &[value, expected] : cases) {
        // The first side data entry has no rotation, so the search has to go on to the second.
        const std::string json = std::string(R"({"streams":[{"codec_type":"video","side_data_list":[{"x":1},{"rotation":)")
                                 + value + "}]}]}";
        EXPECT_EQ(parse(json.c_str()).rotation, expected) << value;
    }
}

TEST(VideoServiceParse, FrameRateBitDepthAndAudioRules)
{
    // Each value here needs its fallback. The average rate 0/0 gives way to r_frame_rate, and the
    // missing sample depth is read from the 10 in yuv420p10le. Of the two sound streams the first
    // counts.
    const VideoInfo info = parse(R"({"format":{"duration":"N/A"},"streams":[
        {"codec_type":"video","avg_frame_rate":"0/0","r_frame_rate":"30000/1001",
         "bits_per_raw_sample":"N/A","pix_fmt":"yuv420p10le"},
        {"codec_type":"audio","codec_name":"aac","bit_rate":"127500","start_time":"-0.021","duration":"N/A"},
        {"codec_type":"audio","codec_name":"opus","bit_rate":"64000"}]})");
    EXPECT_EQ(info.duration, 0);
    EXPECT_NEAR(info.frameRate, 29.97, 0.001);
    EXPECT_EQ(info.bitDepth, 10);
    EXPECT_EQ(info.audioCodecName, QStringLiteral("aac"));
    // 127500 bits per second are 127.5 kbit/s, rounded to 128.
    EXPECT_EQ(info.audioBitrateKbps, 128);
    // A start slightly before zero, as encoder priming leaves it, is reported as 0.
    EXPECT_EQ(info.audioStartTime, 0);
    EXPECT_EQ(info.audioDuration, 0);
    // This report names no container, so the format comes from the extension of the path, in lower
    // case.
    EXPECT_EQ(info.format, QStringLiteral("mp4"));
    EXPECT_EQ(info.fileSize, 42);
}

// The timeline lasts until the last stream ends. A picture or sound stream
// that does not say how long it lasts may be the longest, so the container's
// length counts too; where no stream says, it alone.
TEST(VideoServiceParse, ALengthlessStreamLeavesTheLengthToTheContainer)
{
    struct Case {
        const char *name;
        const char *json;
        double duration;
    };
    // In the first case the sound ends at 8 s, but the picture gives no length, so the container's
    // 10 s win. In the second the picture's 9.5 s go past the container's 9 s and count. In the
    // last one the container ends at 12 s on a clock that starts at 2 s, which leaves 10 s.
    const Case cases[] = {
        {"the picture says nothing, the shorter sound does",
         R"({"format":{"start_time":"0","duration":"10.0","format_name":"mov,mp4,m4a,3gp,3g2,mj2"},"streams":[
            {"codec_type":"video","start_time":"0"},
            {"codec_type":"audio","start_time":"0","duration":"8.0"}]})",
         10.0},
        {"every stream says, past the container",
         R"({"format":{"start_time":"0","duration":"9.0"},"streams":[
            {"codec_type":"video","start_time":"0","duration":"9.5"},
            {"codec_type":"audio","start_time":"0","duration":"8.0"}]})",
         9.5},
        {"a subtitle without a length plays no part",
         R"({"format":{"start_time":"0","duration":"30.0"},"streams":[
            {"codec_type":"video","start_time":"0","duration":"9.5"},
            {"codec_type":"subtitle","start_time":"0"}]})",
         9.5},
        {"no stream says: Matroska counts from its zero",
         R"({"format":{"start_time":"2.0","duration":"12.0","format_name":"matroska,webm"},"streams":[
            {"codec_type":"video","start_time":"2.0"},{"codec_type":"audio","start_time":"2.0"}]})",
         10.0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(parse(c.json).duration, c.duration, 1e-9) << c.name;
}

// mpv plays Matroska with a clock that starts at the file's first packet and
// gives its length from the container's zero; an MP4 it counts from the
// movie's zero, edit lists and all; other files from their first timestamp.
TEST(VideoServiceParse, ThePlayersClockFollowsTheContainer)
{
    struct Case {
        const char *name;
        const char *json;
        double playerClockStart;
        double playerDurationOffset;
    };
    // For the first Matroska case the clock starts at 1.977 - 2.000 = -0.023, and the offset is
    // the first packet's 2.000. Without a packet both stay 0. The MP4 takes its start_time of
    // 1.977 as it is and ignores the packet, and MPEG-TS gives 0 for both.
    const Case cases[] = {
        {"Matroska, the sound's priming before the first packet",
         R"({"format":{"start_time":"1.977","format_name":"matroska,webm"},"packets":[{"pts_time":"2.000"}]})", -0.023,
         2.0},
        {"Matroska, the sound first", R"({"format":{"start_time":"0.0","format_name":"matroska,webm"},
            "packets":[{"pts_time":"0.000"}]})",
         0, 0},
        {"Matroska without its first packet", R"({"format":{"start_time":"1.0","format_name":"matroska,webm"}})", 0,
         0},
        {"MP4", R"({"format":{"start_time":"1.977","format_name":"mov,mp4,m4a,3gp,3g2,mj2"},
            "packets":[{"pts_time":"2.000"}]})",
         1.977, 0},
        {"MPEG-TS", R"({"format":{"start_time":"1.4","format_name":"mpegts"},"packets":[{"pts_time":"1.5"}]})", 0, 0},
    };
    for (const Case &c : cases) {
        const VideoInfo info = parse(c.json);
        EXPECT_NEAR(info.playerClockStart, c.playerClockStart, 1e-9) << c.name;
        EXPECT_NEAR(info.playerDurationOffset, c.playerDurationOffset, 1e-9) << c.name;
    }
}

// A number has to fill its whole string: " 12" with a leading space and "1.5s" with a unit are
// both read as 0, not as 12 and 1.5. A bitrate of 0 counts as unknown.
TEST(VideoServiceParse, StrictNumbersAndEmptyValues)
{
    const VideoInfo info = parse(R"({"format":{"duration":" 12"},"streams":[
        {"codec_type":"audio","bit_rate":"0","start_time":"1.5s"}]})",
                                 QStringLiteral("/v/noextension"));
    EXPECT_EQ(info.duration, 0);
    EXPECT_EQ(info.audioBitrateKbps, std::nullopt);
    EXPECT_EQ(info.audioStartTime, 0);
    // The path has no extension and the report names no container, so there is nothing to take a
    // format from.
    EXPECT_TRUE(info.format.isEmpty());

    // An empty report is valid: numbers stay 0 and names empty, while the file name still comes
    // from the path.
    const VideoInfo empty = parse("{}");
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.frameRate, 0);
    EXPECT_TRUE(empty.codecName.isEmpty());
    EXPECT_EQ(empty.fileName, QStringLiteral("clip.MP4"));
}

TEST(VideoServiceParse, MalformedOutputFailsWithTheJsonPath)
{
    // Types are checked as ffprobe writes them: the width has to be a number, so "1920" in quotes
    // is refused, and the duration has to be a string, so a bare 12.5 is refused. The second
    // column is the path to the offending value, with list positions counted from 0.
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"", ""},
        {"not json", ""},
        {"[]", "/"},
        {R"({"streams":{}})", "/streams"},
        {R"({"streams":[{"width":"1920"}]})", "/streams/0/width"},
        {R"({"streams":[{"codec_type":"video","disposition":{"attached_pic":"1"}}]})", "/streams/0/disposition/attached_pic"},
        {R"({"streams":[{"side_data_list":[{"rotation":"90"}]}]})", "/streams/0/side_data_list/0/rotation"},
        {R"({"format":{"duration":12.5}})", "/format/duration"},
        {R"({"streams":[3]})", "/streams/0"},
    };
    for (const auto &[json, path] : cases) {
        try {
            parse(json);
            ADD_FAILURE() << json << " parsed";
        } catch (const KadrelError &error) {
            EXPECT_EQ(error.errorCase(), KadrelError::Case::ffprobeParseFailed) << json;
            // The path is looked for inside the detail, so the wording around it may change
            // freely.
            EXPECT_TRUE(error.detail().contains(QString::fromLatin1(path))) << json << " → " << error.detail().toStdString();
        }
    }
    // Null counts as absent.
    EXPECT_EQ(parse(R"({"format":null,"streams":[{"codec_type":"video","width":null}]})").width, 0);
}

TEST(VideoServiceParse, EveryDecodingFailureIsAParseError)
{
    // A number out of the double range is the library's out_of_range, not a
    // syntax error; deep nesting is refused by the shared reader. Neither may
    // escape as a raw JSON exception.
    const std::string deep = std::string(20000, '[') + std::string(20000, ']');
    // Well-formed JSON with 70 nested lists inside a stream's tags. It shows that depth is limited
    // within an otherwise ordinary report as well, not just at the top level.
    const std::string nestedInStream = R"({"streams":[{"codec_type":"video","tags":)" + std::string(70, '[')
                                       + std::string(70, ']') + "}]}";
    const std::vector<std::string> cases = {
        R"({"streams":[{"codec_type":"video","width":1e400}]})",
        R"({"format":{"duration":"1"},"streams":[{"side_data_list":[{"rotation":-1e400}]}]})",
        deep,
        nestedInStream,
    };
    for (const std::string &json : cases) {
        try {
            parse(json.c_str());
            // Shortened to 80 characters, because the deeply nested case is 40000 characters long.
            ADD_FAILURE() << json.substr(0, 80) << " parsed";
        } catch (const KadrelError &error) {
            EXPECT_EQ(error.errorCase(), KadrelError::Case::ffprobeParseFailed) << json.substr(0, 80);
        } catch (const std::exception &error) {
            // Getting here means that an exception other than KadrelError came out of the parser,
            // which callers that catch only KadrelError would miss.
            ADD_FAILURE() << json.substr(0, 80) << " escaped as " << error.what();
        }
    }
}

TEST(VideoServicePaths, ProxyLivesInTheDataFolder)
{
    // Only the last extension is dropped, so "My Clip.final.mov" gives the folder "My Clip.final"
    // and a proxy named after it.
    EXPECT_EQ(VideoService::proxyVideoPath(QStringLiteral("/v/My Clip.final.mov")),
              QStringLiteral("/v/kadrel-data/My Clip.final/My Clip.final_proxy.mp4"));
    // A base name of "." or ".." must not climb out of the data folder.
    for (const char *name : {"/v/..mp4", "/v/...mp4", "/v/.mp4"}) {
        // cleanPath resolves "." and ".." in the result, so a path that climbs out shows up as one
        // that no longer starts with the data folder.
        const QString proxy = QDir::cleanPath(VideoService::proxyVideoPath(QString::fromLatin1(name)));
        EXPECT_TRUE(proxy.startsWith(QStringLiteral("/v/kadrel-data/"))) << proxy.toStdString();
        // The proxy also needs a folder of its own below the data folder. A base name that
        // resolved to "." would put it straight into the shared one.
        EXPECT_NE(QFileInfo(proxy).absolutePath(), QStringLiteral("/v/kadrel-data")) << proxy.toStdString();
    }
}

} // namespace
