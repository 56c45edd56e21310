#include "Services/Video/FrameIndexReader.h"

#include "Services/MovBoxes.h"
#include "Services/Video/MovVideoTrack.h"
#include "support/MediaCheck.h"
#include "support/OddMedia.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

// Where a file's frames are shown, read from its index (MP4/MOV) or packet by
// packet (anything else), against where ffprobe shows each decoded picture.
namespace {

QTemporaryDir &workDirectory()
{
    static QTemporaryDir directory;
    return directory;
}

double firstTimestamp(const QString &path)
{
    return MediaCheck::toolOutput("ffprobe", {"-v", "error", "-show_entries", "format=start_time", "-of", "csv=p=0",
                                              path})
        .trimmed()
        .toDouble();
}

// Packet by packet, as the frame service reads a file without an index:
// the scan, and the first pictures decoded for where ffmpeg begins to show them.
std::optional<VideoFrameIndex> scanned(const QString &path, int video = 0, int audio = 1)
{
    const QByteArray scan = MediaCheck::toolOutput("ffprobe", FrameIndexReader::scanArguments(path));
    std::optional<double> firstShown;
    if (const qsizetype packets = FrameIndexReader::packetsToFirstPicture(scan, video); packets > 0)
        firstShown = FrameIndexReader::firstPictureTime(
            MediaCheck::toolOutput("ffprobe", FrameIndexReader::firstPicturesArguments(path, video, packets)));
    return FrameIndexReader::fromScan(scan, video, audio, false, firstShown);
}

struct Case {
    const char *name;
    const char *extension;
    std::function<bool(const QString &)> make;
    // Every packet is a frame ffmpeg shows (none cut off at the file's end).
    bool everyPacketShown = true;
    // The streams of the pictures and the sound.
    int videoStream = 0;
    int audioStream = 1;
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

QStringList encode(const QString &rate, const QStringList &codec)
{
    return QStringList{"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=" + rate + ":duration=4", "-f", "lavfi", "-i",
                       "sine=duration=4"}
        + codec + QStringList{"-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"};
}

QList<Case> cases()
{
    const QStringList bframes{"-c:v", "libx264", "-bf", "3", "-g", "50"};
    return {
        {"mp4_bframes", "mp4", [=](const QString &p) { return TestMedia::ffmpeg(encode("25", bframes) + QStringList{p}); }},
        {"mov_no_bframes", "mov",
         [](const QString &p) { return TestMedia::ffmpeg(encode("30", {"-c:v", "libx264", "-bf", "0"}) + QStringList{p}); }},
        {"mp4_23_976", "mp4",
         [=](const QString &p) { return TestMedia::ffmpeg(encode("24000/1001", bframes) + QStringList{p}); }},
        {"mp4_variable_rate", "mp4", [](const QString &p) { return OddMedia::variableRateMp4(p); }},
        {"mov_mjpeg_with_mp2_sound", "mov", OddMedia::mjpegMov},
        {"mov_variable_rate_sound_first", "mov", OddMedia::variableRateMovSoundFirst, true, 1, 0},
        // A stream copy from between two keyframes, whose edit list hides
        // what it keeps before its start.
        {"mp4_copy_with_edit_list", "mp4",
         [=](const QString &p) {
             const QString source = p + ".source.mp4";
             return TestMedia::ffmpeg(encode("25", bframes) + QStringList{source})
                 && TestMedia::ffmpeg({"-ss", "1.37", "-i", source, "-t", "1.5", "-c", "copy", p});
         }},
        {"mp4_copy_of_variable_rate", "mp4",
         [](const QString &p) {
             const QString source = p + ".source.mp4";
             return OddMedia::variableRateMp4(source) && TestMedia::ffmpeg({"-ss", "2.0", "-i", source, "-t", "0.47",
                                                                             "-c", "copy", p});
         }},
        // ffmpeg decodes 270 of its 272 frames: the index holds those, read
        // from the file's index or packet by packet.
        {"mp4_first_frames_lost", "mp4", OddMedia::damagedStartMp4},
        {"mkv_first_frames_lost", "mkv", OddMedia::damagedStartMp4},
        {"mp4_intra_refresh", "mp4", [](const QString &p) { return OddMedia::intraRefreshMp4(p, 6); }},
        {"mkv_bframes", "mkv", [=](const QString &p) { return TestMedia::ffmpeg(encode("25", bframes) + QStringList{p}); }},
        {"ts_bframes", "ts", [=](const QString &p) { return TestMedia::ffmpeg(encode("25", bframes) + QStringList{p}); }},
        // Pictures that carry no time of their own (those that share a
        // packet with the one before) are shown all the same.
        {"vob_pictures_without_times", "vob", OddMedia::dvdProgramStream},
        {"svcd_pictures_without_times", "mpg", OddMedia::svcdProgramStream},
        // ffmpeg decodes 50 of the 51 frames its index lists.
        {"mov_last_frame_cut_off", "mov", OddMedia::movWithLastFrameCutOff, false},
    };
}

class FrameIndexReaderTest : public ::testing::TestWithParam<Case>
{
};

TEST_P(FrameIndexReaderTest, FramesStandWhereFfmpegShowsThem)
{
    const Case &c = GetParam();
    const QString path = workDirectory().filePath(QStringLiteral("%1.%2").arg(c.name, c.extension));
    ASSERT_TRUE(c.make(path));
    const QList<double> expected = MediaCheck::pictureTimes(path);
    ASSERT_GT(expected.size(), 10);
    ASSERT_EQ(expected.size(), MediaCheck::pictures(path).size());

    const bool movie = QString::fromLatin1(c.extension) == "mp4" || QString::fromLatin1(c.extension) == "mov";
    std::optional<VideoFrameIndex> index;
    if (!movie)
        index = scanned(path, c.videoStream, c.audioStream);
    else if (std::optional<FrameIndexReader::MovieFrames> frames = FrameIndexReader::fromMovieFile(path, firstTimestamp(path)))
        index = std::move(frames->index);
    ASSERT_TRUE(index);
    ASSERT_EQ(index->size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // The decoder gives the last picture of a stream without times none
        // either: it comes after the one before.
        if (std::isnan(expected.at(i)))
            EXPECT_GT(index->timeOf(i), index->timeOf(i - 1)) << "frame " << i;
        else
            EXPECT_NEAR(index->timeOf(i), expected.at(i), 2e-6) << "frame " << i;
    }
    // Frame by frame, steps reach every picture.
    qsizetype reached = 1;
    for (std::optional<double> at = index->timeOf(0); (at = index->nextAfter(*at));)
        ++reached;
    EXPECT_EQ(reached, expected.size());
    EXPECT_FALSE(index->jump());
    if (movie && c.everyPacketShown) {
        // Packet by packet, an MP4 reads the same.
        const std::optional<VideoFrameIndex> packets = scanned(path, c.videoStream, c.audioStream);
        ASSERT_TRUE(packets);
        ASSERT_EQ(packets->size(), index->size());
        for (qsizetype i = 0; i < index->size(); ++i)
            EXPECT_NEAR(packets->timeOf(i), index->timeOf(i), 2e-6) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, FrameIndexReaderTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(FrameIndexReader, TimestampsThatJumpBackEndTheTimelineWhereTheyJump)
{
    for (const auto &[name, make] :
         QList<std::pair<QString, std::function<bool(const QString &)>>>{{"jump.mkv", OddMedia::jumpingMatroska},
                                                                         {"jump.ts", OddMedia::jumpingTransportStream}}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = workDirectory().filePath(name);
        ASSERT_TRUE(make(path));
        const std::optional<VideoFrameIndex> index = scanned(path);
        ASSERT_TRUE(index);
        // The 56 frames of the first recording, 40 ms apart, and where the second begins.
        ASSERT_EQ(index->size(), 56);
        for (qsizetype i = 1; i < index->size(); ++i)
            EXPECT_NEAR(index->timeOf(i) - index->timeOf(i - 1), 0.04, 1e-3);
        ASSERT_TRUE(index->jump());
        EXPECT_DOUBLE_EQ(index->jump()->at, index->lastFrame());
        QFile file(path);
        ASSERT_GT(index->jump()->bytePosition, 0);
        EXPECT_LT(index->jump()->bytePosition, file.size());
    }
}

// A listing whose times are not numbers or stand absurdly far off (a
// damaged file, a muxer's garbage) gives no frame at those times: such a
// frame is refused, and a listing left with none gives no index.
TEST(FrameIndexReader, FramesAtNonFiniteOrAbsurdTimesAreRefused)
{
    const auto packet = [](const char *pts, const char *dts = "N/A", const char *flags = "K__") {
        return QByteArray("packet|stream_index=0|pts_time=") + pts + "|dts_time=" + dts + "|pos=100|flags=" + flags
               + "\n";
    };
    struct Hostile {
        const char *name;
        QByteArray listing;
        qsizetype frames; // 0: no index
    };
    const QList<Hostile> hostile{
        {"huge times", packet("1e308") + packet("1e308"), 0},
        {"huge negative times", packet("-1e308") + packet("-1e300"), 0},
        {"not numbers", packet("nan") + packet("inf") + packet("-inf") + packet("N/A"), 0},
        {"huge start", "format|start_time=1e308\n" + packet("1e308"), 0},
        {"huge start, huge times", "format|start_time=-1e308\n" + packet("1e308") + packet("0"), 1},
        {"huge before a jump back", packet("1e308", "1e308") + packet("0", "0"), 1},
        {"huge among good ones", packet("0", "0") + packet("1e308", "1e308") + packet("0.04", "0.04", "___"), 2},
        {"huge start among good times", "format|start_time=1e308\n" + packet("0") + packet("0.04", "N/A", "___"), 2},
    };
    for (const Hostile &c : hostile) {
        SCOPED_TRACE(c.name);
        const std::optional<VideoFrameIndex> index = FrameIndexReader::fromScan(c.listing, 0, -1);
        if (c.frames == 0) {
            EXPECT_FALSE(index);
            continue;
        }
        ASSERT_TRUE(index);
        EXPECT_EQ(index->size(), c.frames);
        for (const double time : index->times())
            EXPECT_LT(std::abs(time), 1e6);
        EXPECT_FALSE(index->jump());
    }
}

TEST(FrameIndexReader, ADamagedIndexIsNotRead)
{
    const QString path = workDirectory().filePath("damaged.mp4");
    ASSERT_TRUE(TestMedia::ffmpeg(encode("25", {"-c:v", "libx264"}) + QStringList{"-movflags", "+faststart", path}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::optional<MovBoxes::Movie> movie = MovBoxes::readMovie(file);
    ASSERT_TRUE(movie);
    const qint64 size = file.size();
    ASSERT_TRUE(MovVideoTrack::fromMovie(path, movie->moov, size, 0));

    // A size table that claims four billion samples of one size each, and
    // one that claims more entries than its box holds.
    for (const bool constant : {true, false}) {
        QByteArray moov = movie->moov;
        const qsizetype stsz = moov.indexOf("stsz");
        ASSERT_GT(stsz, 0);
        if (constant)
            MovBoxes::write32(moov, stsz + 8, 100); // one size for every sample
        MovBoxes::write32(moov, stsz + 12, 0xfffffff0u);
        EXPECT_FALSE(MovVideoTrack::fromMovie(path, moov, size, 0)) << (constant ? "constant" : "listed") << " sizes";
    }
    // Time runs that stop short of the samples.
    QByteArray moov = movie->moov;
    const qsizetype stts = moov.indexOf("stts");
    MovBoxes::write32(moov, stts + 12, MovBoxes::read32(moov, stts + 12) - 1);
    EXPECT_FALSE(MovVideoTrack::fromMovie(path, moov, size, 0));
}

// Decoding that starts at an intra-refresh keyframe (a recovery point) is
// whole only some frames later: a cut just after one begins decoding at the
// keyframe before, and what ffmpeg decodes from there is the source's frame.
TEST(MovVideoTrack, ACutJustAfterARecoveryPointDecodesFromTheKeyframeBefore)
{
    const QString refreshed = workDirectory().filePath("refresh.mp4");
    const QString plain = workDirectory().filePath("plain-keyframes.mp4");
    ASSERT_TRUE(OddMedia::intraRefreshMp4(refreshed, 8));
    ASSERT_TRUE(TestMedia::ffmpeg(encode("20", {"-c:v", "libx264", "-g", "40"}) + QStringList{plain}));

    const std::optional<MovVideoTrack> normal = MovVideoTrack::open(plain, 0);
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->seekPreroll(), 0);
    for (const double time : {0.0, 2.0, 2.05, 3.9})
        EXPECT_FALSE(normal->earlierDecodeStart(time)) << time;

    const std::optional<MovVideoTrack> track = MovVideoTrack::open(refreshed, 0);
    ASSERT_TRUE(track);
    EXPECT_GT(track->seekPreroll(), 0.5);
    const QList<QByteArray> source = MediaCheck::pictures(refreshed);
    // Frame 122 (6.1 s) is two frames past the keyframe at 6 s.
    const std::optional<MovVideoTrack::DecodeStart> decodeStart = track->earlierDecodeStart(6.1);
    ASSERT_TRUE(decodeStart);
    EXPECT_TRUE(decodeStart->seekable);
    const std::optional<double> start = decodeStart->time;
    EXPECT_LT(*start, 6.0);
    const auto firstPicture = [&](const QStringList &seek) {
        const QString out = workDirectory().filePath("decoded.mp4");
        if (!TestMedia::ffmpeg(seek + QStringList{"-t", "0.2", "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p", out}))
            return QByteArray();
        const QList<QByteArray> pictures = MediaCheck::pictures(out);
        return pictures.isEmpty() ? QByteArray() : pictures.first();
    };
    const QString from = QString::number(*start, 'f', 6);
    const QString skip = QString::number(6.1 - VideoFrameIndex::allowance - *start, 'f', 6);
    EXPECT_EQ(firstPicture({"-ss", from, "-i", refreshed, "-ss", skip}), source.at(122));
    // Decoding from the keyframe itself does not give it.
    EXPECT_NE(firstPicture({"-ss", "6.099", "-i", refreshed}), source.at(122));
}

} // namespace
