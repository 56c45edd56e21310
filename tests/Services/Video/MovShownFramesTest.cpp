#include "Services/Video/MovShownFrames.h"

#include "Services/Export/MovEditListTrim.h"
#include "Services/Video/MovVideoTrack.h"
#include "support/MediaCheck.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <thread>

// The frames an MP4/MOV shows, read from its index, against what ffprobe says
// of the same file: which packets the demuxer flags as discarded (hidden),
// where the video stream starts, and its first keyframe shown.
namespace {

struct Packet {
    double time = 0;
    bool keyframe = false;
    bool hidden = false;
};

QByteArray toolOutput(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffprobe"), arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "ffprobe failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

QList<Packet> videoPackets(const QString &path)
{
    QList<Packet> packets;
    for (const QByteArray &line : toolOutput({"-v", "error", "-select_streams", "v:0", "-show_entries",
                                              "packet=pts_time,flags", "-of", "csv=p=0", path})
                                      .split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() < 2)
            continue;
        packets.append({fields.at(0).toDouble(), fields.at(1).contains('K'), fields.at(1).contains('D')});
    }
    return packets;
}

// Where ffprobe says the video stream starts.
double videoStreamStart(const QString &path)
{
    return toolOutput({"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=start_time", "-of", "csv=p=0",
                       path})
        .trimmed()
        .toDouble();
}

} // namespace

TEST(MovShownFramesTest, TheSpanAgreesWithTheFramesFfmpegHides)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source.mp4"));
    ASSERT_TRUE(TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=6", "-f", "lavfi", "-i",
                                   "sine=duration=6", "-c:v", "libx264", "-x264-params", "bframes=3:b-pyramid=normal",
                                   "-g", "50", "-keyint_min", "50", "-sc_threshold", "0", "-pix_fmt", "yuv420p",
                                   "-c:a", "aac", source}));
    struct Case {
        const char *name;
        QStringList made; // ffmpeg's arguments after "-i source" (empty: the source itself)
        QStringList before; // and before it
        double trimTo = 0; // then its video ended here by its edit list, as our exports are
        bool hidesBefore;
        bool hidesAfter;
    };
    const QList<Case> cases{
        {"the encoder's own file", {}, {}, 0, false, false},
        {"copied from 1.3 s", {"-c", "copy"}, {"-ss", "1.3"}, 0, true, false},
        {"copied from 2 s, on a keyframe", {"-c", "copy"}, {"-ss", "2"}, 0, false, false},
        {"copied from 2.6 s for 1.2 s", {"-t", "1.2", "-c", "copy"}, {"-ss", "2.6"}, 0, true, false},
        {"copied from 2.6 s for 1.2 s and ended there", {"-t", "1.2", "-c", "copy"}, {"-ss", "2.6"}, 1.2, true, true},
        {"a clock that starts at 2 s", {"-c", "copy", "-output_ts_offset", "2"}, {}, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString path = source;
        if (!c.made.isEmpty()) {
            path = dir.filePath(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')) + ".mp4");
            ASSERT_TRUE(TestMedia::ffmpeg(c.before + QStringList{"-i", source} + c.made + QStringList{path}));
        }
        if (c.trimTo > 0) {
            ASSERT_EQ(MovEditListTrim::trimFile(path, 0, c.trimTo), MovEditListTrim::Outcome::trimmed);
        }

        const std::optional<MovShownFrames::Span> span = MovShownFrames::read(path);
        ASSERT_TRUE(span);
        EXPECT_NEAR(span->start, videoStreamStart(path), 1e-3);
        EXPECT_EQ(span->hidesBefore, c.hidesBefore);
        EXPECT_EQ(span->hidesAfter, c.hidesAfter);

        // ffprobe's discard flags: hidden before the start or at and after the end, and nowhere else.
        double firstKeyframe = std::numeric_limits<double>::infinity();
        bool hiddenBefore = false;
        bool hiddenAfter = false;
        for (const Packet &packet : videoPackets(path)) {
            EXPECT_EQ(packet.hidden, packet.time < span->start - 1e-6 || packet.time >= span->end - 1e-6)
                << "packet at " << packet.time;
            hiddenBefore = hiddenBefore || (packet.hidden && packet.time < span->start);
            hiddenAfter = hiddenAfter || (packet.hidden && packet.time >= span->end - 1e-6);
            if (packet.keyframe && !packet.hidden)
                firstKeyframe = std::min(firstKeyframe, packet.time);
        }
        EXPECT_EQ(hiddenBefore, c.hidesBefore);
        EXPECT_EQ(hiddenAfter, c.hidesAfter);
        if (std::isinf(firstKeyframe))
            EXPECT_TRUE(std::isinf(span->firstShownKeyframe)) << span->firstShownKeyframe;
        else
            EXPECT_NEAR(span->firstShownKeyframe, firstKeyframe, 1e-3);
    }
}

TEST(MovShownFramesTest, FilesWithoutAnEditListOrAnIndexHaveNone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source.mp4"));
    ASSERT_TRUE(TestMedia::makeClip(source, 1));
    for (const char *name : {"clip.mkv", "clip.ts"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(TestMedia::ffmpeg({"-i", source, "-c", "copy", path}));
        EXPECT_FALSE(MovShownFrames::read(path));
    }
    const QString plain = dir.filePath(QStringLiteral("no-edit-list.mp4"));
    ASSERT_TRUE(TestMedia::ffmpeg({"-i", source, "-c", "copy", "-use_editlist", "0", plain}));
    EXPECT_FALSE(MovShownFrames::read(plain));
    EXPECT_FALSE(MovShownFrames::read(dir.filePath(QStringLiteral("missing.mp4"))));
    EXPECT_FALSE(MovShownFrames::fromMovie(QByteArray("not a movie"), 11));
}

namespace {

// The span read on a thread of its own, or nothing when the read takes longer
// than `limitMs` (it is left to run on; the test has failed by then).
std::optional<std::optional<MovShownFrames::Span>> readWithin(const QString &path, int limitMs)
{
    auto result = std::make_shared<std::promise<std::optional<MovShownFrames::Span>>>();
    std::future<std::optional<MovShownFrames::Span>> reading = result->get_future();
    std::thread([path, result] { result->set_value(MovShownFrames::read(path)); }).detach();
    if (reading.wait_for(std::chrono::milliseconds(limitMs)) != std::future_status::ready)
        return std::nullopt;
    return reading.get();
}

} // namespace

TEST(MovShownFramesTest, ASampleTableClaimingBillionsOfFramesIsReadNoFurtherThanTheFileHolds)
{
    // The player reads the span while it opens the file: a table that claims
    // more frames than the file holds must neither keep it waiting nor make
    // up frames that are not there.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source.mp4"));
    ASSERT_TRUE(TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=6", "-c:v", "libx264",
                                   "-x264-params", "bframes=3", "-pix_fmt", "yuv420p", source}));
    const QString cut = dir.filePath(QStringLiteral("cut.mp4"));
    ASSERT_TRUE(TestMedia::ffmpeg({"-ss", "2.6", "-i", source, "-t", "1.2", "-c", "copy", cut}));
    ASSERT_EQ(MovEditListTrim::trimFile(cut, 0, 1.2), MovEditListTrim::Outcome::trimmed);
    const std::optional<MovShownFrames::Span> whole = MovShownFrames::read(cut);
    ASSERT_TRUE(whole);

    struct Case {
        const char *name;
        const char *box;
        QList<std::pair<qint64, quint32>> writes; // offset into the box's content, value
        bool readable;                            // the frames it holds are listed still
    };
    const QList<Case> cases{
        {"durations claim 4 billion frames", "stts", {{8, 0xFFFFFFFFu}}, true},
        {"sizes claim 4 billion frames they do not list", "stsz", {{8, 0xFFFFFFFFu}}, false},
        {"one size for 4 billion frames of a small file", "stsz", {{4, 1}, {8, 0xFFFFFFFFu}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString crafted = dir.filePath(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')) + ".mp4");
        ASSERT_TRUE(QFile::copy(cut, crafted));
        for (const auto &[offset, value] : c.writes)
            ASSERT_TRUE(TestMedia::overwriteInIndex(crafted, c.box, offset, value));
        const auto read = readWithin(crafted, 20000);
        ASSERT_TRUE(read) << "still walking the table after 20 s";
        if (c.readable)
            EXPECT_EQ(*read, whole);
        else
            EXPECT_FALSE(*read);
    }
}

TEST(MovShownFramesTest, AnEditOfNoLengthIsReadAsFfmpegReadsItByThePlayerAndTheFrameList)
{
    // The player's span (which frames mpv is kept to) and the frame list
    // (where the frame keys step) read an edit list by one rule, ffmpeg's:
    // an edit that shows the samples for no time shows none of them, and an
    // empty edit of no length (as our cuts leave one) moves nothing.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source.mp4"));
    ASSERT_TRUE(TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=4", "-c:v", "libx264",
                                   "-x264-params", "bframes=3", "-g", "50", "-keyint_min", "50", "-sc_threshold", "0",
                                   "-pix_fmt", "yuv420p", source}));
    // The video starts 0.2 s into the movie, behind an empty edit.
    const QString late = dir.filePath(QStringLiteral("late.mp4"));
    ASSERT_TRUE(TestMedia::ffmpeg({"-itsoffset", "0.2", "-i", source, "-f", "lavfi", "-i", "sine=duration=4", "-map",
                                   "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "aac", "-shortest", late}));

    struct Case {
        const char *name;
        std::function<bool(const QString &)> make;
    };
    // An "elst" of version 0: its first entry's duration 8 bytes into the box.
    const auto noLength = [](const QString &path) { return TestMedia::overwriteInIndex(path, "elst", 8, 0); };
    const QList<Case> cases{
        {"the encoder's one edit lasts no time",
         [&](const QString &path) { return QFile::copy(source, path) && noLength(path); }},
        {"a copy's one edit lasts no time",
         [&](const QString &path) {
             return TestMedia::ffmpeg({"-ss", "1.3", "-i", source, "-c", "copy", path}) && noLength(path);
         }},
        {"an empty edit of no length before the shown one",
         [&](const QString &path) {
             return QFile::copy(late, path)
                 && MovEditListTrim::trimFile(path, 0.5, 1.5) == MovEditListTrim::Outcome::trimmed;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')) + ".mp4");
        ASSERT_TRUE(c.make(path));
        const QList<double> pictures = MediaCheck::pictureTimes(path);
        const double first =
            toolOutput({"-v", "error", "-show_entries", "format=start_time", "-of", "csv=p=0", path}).trimmed().toDouble();
        const std::optional<MovShownFrames::Span> span = MovShownFrames::read(path);
        const std::optional<MovVideoTrack> track = MovVideoTrack::open(path, first);
        if (pictures.isEmpty()) {
            EXPECT_FALSE(span);
            EXPECT_FALSE(track) << track->frameIndex().size() << " frames listed";
            continue;
        }
        ASSERT_TRUE(span);
        ASSERT_TRUE(track);
        const VideoFrameIndex frames = track->frameIndex();
        ASSERT_EQ(frames.size(), pictures.size());
        for (qsizetype i = 0; i < pictures.size(); ++i)
            EXPECT_NEAR(frames.timeOf(i), pictures.at(i), 2e-6) << "frame " << i;
        // mpv is kept to the same frames, on its clock (the movie's).
        EXPECT_NEAR(span->start, pictures.first() + first, 1e-6);
        EXPECT_GT(span->end, pictures.last() + first);
        EXPECT_TRUE(span->hidesBefore);
        EXPECT_TRUE(span->hidesAfter);
    }
}
