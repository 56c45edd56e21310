/*
 * Makes awkward media files for tests: ffmpeg synthesises a test picture and a tone, and where
 * encoder options alone cannot give the oddity, the result is bent by bitstream filters, byte
 * joins, edits to the index or a cut. The steps of a function run in order and the first failure
 * ends it with false, since each step reads what the earlier ones wrote. Intermediate files lie
 * beside the target under names made by sibling, and these functions leave them there.
 */
#include "support/OddMedia.h"

#include "support/MediaCheck.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace OddMedia {

namespace {

// Only the last extension is dropped: "a.b.mkv" with "-1.ts" gives "a.b-1.ts". Targets in one
// folder that differ only in their extension therefore share intermediate names and must not be
// made at the same time.
QString sibling(const QString &path, const QString &suffix)
{
    const QFileInfo file(path);
    return file.dir().filePath(file.completeBaseName() + suffix);
}

// Nothing is remuxed, so this suits only formats that can be read on from any unit, here MPEG-TS
// and raw H.264. A failure midway leaves a partly written file at `path`.
bool join(const QStringList &parts, const QString &path)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return false;
    }
    for (const QString &part : parts) {
        QFile in(part);
        // Comparing with the part's size catches a short read as well as a short write.
        if (!in.open(QIODevice::ReadOnly) || out.write(in.readAll()) != in.size()) {
            ADD_FAILURE() << "cannot join " << part.toStdString();
            return false;
        }
    }
    return true;
}

} // namespace

// Times are in milliseconds, 40 to a frame. Packet 56 is shown at 2240 and so moves to 0, while
// its decoding time becomes 56*40-2440 = -200, still before it is shown; the sound's packets, 1024
// samples each at 44100 Hz, follow the same line. Counting packets by N works for the video
// because closed groups of pictures keep every packet of the later frames after packet 55.
bool jumpingMatroska(const QString &path)
{
    // The encoding is done once into this ordinary file, so that the second step copies packets
    // and changes nothing but their times.
    const QString plain = sibling(path, QStringLiteral("-plain.mkv"));
    // Keyframes every 28 frames, so that frame 56 (2.24 s), where the clock
    // starts again, is one, as a new recording's first frame is.
    if (!TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=4.48", "-f", "lavfi", "-i",
                            "sine=frequency=440:duration=4.48", "-c:v", "libx264", "-g", "28", "-bf", "2",
                            "-x264-params", "open-gop=0:scenecut=0", "-pix_fmt", "yuv420p", "-c:a", "aac",
                            "-shortest", plain}))
        return false;
    // The muxer mends a decoding time that goes back; Matroska keeps only the
    // times frames are shown, so these are set to run back while the
    // decoding times, which the file does not keep, still rise.
    return TestMedia::ffmpeg({"-i", plain, "-c", "copy", "-bsf:v",
                              "setts=pts='if(gte(N,56),PTS-2240,PTS)':dts='N*40-2440'", "-bsf:a",
                              "setts=pts='if(gte(PTS,2240),PTS-2240,PTS)':dts='floor(N*1024000/44100)-2440'", path});
}

bool jumpingTransportStream(const QString &path)
{
    const QString first = sibling(path, QStringLiteral("-1.ts"));
    const QString second = sibling(path, QStringLiteral("-2.ts"));
    // Both parts are coded alike except for filter and tone, so the joined stream keeps one
    // layout. `filter` is appended directly to the source's description and must be empty or begin
    // with a comma.
    const auto part = [](const QString &filter, const QString &tone, const QString &out) {
        return TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2.24" + filter, "-f",
                                  "lavfi", "-i", "sine=frequency=" + tone + ":duration=2.24", "-c:v", "libx264", "-g",
                                  "25", "-bf", "2", "-pix_fmt", "yuv420p", "-c:a", "aac", out});
    };
    // Each part was muxed on its own and starts at the same initial timestamp, so the join alone
    // makes the clock run back.
    return part(QString(), QStringLiteral("440"), first) && part(QStringLiteral(",hue=h=90"), QStringLiteral("880"), second)
        && join({first, second}, path);
}

bool lateJumpingTransportStream(const QString &path)
{
    const QString first = sibling(path, QStringLiteral("-1.ts"));
    const QString second = sibling(path, QStringLiteral("-2.ts"));
    // The offset of 95 s puts the second part's start 5 s before the end of the 100 s first part;
    // without it the clock would go back to the beginning.
    const QString moved = sibling(path, QStringLiteral("-2-moved.ts"));
    return TestMedia::makeLongClip(first, 100) && TestMedia::makeLongClip(second, 30, QStringLiteral("hue=h=90"))
        && TestMedia::ffmpeg({"-i", second, "-c", "copy", "-output_ts_offset", "95", moved})
        && join({first, moved}, path);
}

bool intraRefreshMp4(const QString &path, double seconds)
{
    // Fixed notation keeps an exponent out of the filter description: 10 becomes "10.000".
    const QString duration = QString::number(seconds, 'f', 3);
    return TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=20:duration=" + duration, "-f", "lavfi",
                              "-i", "sine=frequency=440:duration=" + duration, "-c:v", "libx264", "-x264-params",
                              "intra-refresh=1:keyint=40", "-bf", "0", "-pix_fmt", "yuv420p", "-c:a", "libmp3lame",
                              "-shortest", path});
}

// Removing NAL units of type 5 drops the IDR picture's slices but leaves the parameter sets, so
// the two P-frames can still be parsed. With the 270 frames of the second part that makes 272.
bool damagedStartMp4(const QString &path)
{
    const QString lost = sibling(path, QStringLiteral("-lost.h264"));
    const QString rest = sibling(path, QStringLiteral("-rest.h264"));
    // Raw H.264 carries no times, so the last step gives it 30 fps on input. There -copyinkf keeps
    // the two frames before the first keyframe, which a stream copy would otherwise drop.
    const QString joined = sibling(path, QStringLiteral("-joined.h264"));
    // Three frames whose first picture (the one the other two lean on) is
    // taken out, then nine seconds that begin with a keyframe.
    return TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30", "-frames:v", "3", "-c:v",
                              "libx264", "-bf", "0", "-g", "30", "-pix_fmt", "yuv420p", "-bsf:v",
                              "filter_units=remove_types=5", lost})
        && TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30:duration=9", "-c:v", "libx264",
                              "-bf", "0", "-g", "90", "-pix_fmt", "yuv420p", rest})
        && join({lost, rest}, joined)
        && TestMedia::ffmpeg({"-r", "30", "-i", joined, "-c", "copy", "-copyinkf", path});
}

// After its version and count, stss lists 32-bit sample numbers, so offsets 12 and 16 are its
// second and third entries; the first, at 8, stays. Frame 75 is listed as 76 and becomes 77, which
// is frame 76 at 3.8 s; likewise 145 becomes 146, at 7.25 s. This needs exactly three keyframes,
// hence the long group of pictures and scenecut=0: one more would shift the entries.
bool falseKeyframesMp4(const QString &path)
{
    // Pictures that decode alone at 3.75 s and 7.2 s (frames 75 and 144);
    // the index is then made to list the frames after them (76 and 145,
    // counted from 1 in the table) in their place.
    return TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=20:duration=10", "-f", "lavfi", "-i",
                              "sine=frequency=440:duration=10", "-c:v", "libx264", "-g", "1000", "-force_key_frames",
                              "3.75,7.2", "-x264-params", "scenecut=0", "-bf", "0", "-pix_fmt", "yuv444p", "-c:a",
                              "libmp3lame", "-shortest", path})
        && TestMedia::overwriteInIndex(path, "stss", 12, 77) && TestMedia::overwriteInIndex(path, "stss", 16, 146);
}

bool headersInStreamMp4(const QString &path)
{
    const QString first = sibling(path, QStringLiteral("-1.h264"));
    const QString second = sibling(path, QStringLiteral("-2.h264"));
    // Holds only the parameter sets (NAL types 7 and 8) of the second part's first packet. They
    // are stripped from all of `bare`, so in the joined stream the new sets stand once, between
    // the two parts.
    const QString headers = sibling(path, QStringLiteral("-headers.h264"));
    const QString bare = sibling(path, QStringLiteral("-bare.h264"));
    const QString joined = sibling(path, QStringLiteral("-joined.h264"));
    // setpts starts each part's clock at 0, so a forced keyframe time counts from the start of the
    // part: 3.45 s is its frame 69, frame 145 of the whole. `more` must come before `out`, because
    // ffmpeg applies options to the output named after them.
    const auto part = [](const QString &frames, const QString &coding, const QStringList &more, const QString &out) {
        return TestMedia::ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=20:duration=10", "-vf",
                                             "trim=" + frames + ",setpts=PTS-STARTPTS", "-c:v", "libx264", "-g",
                                             "1000", "-x264-params", "scenecut=0:" + coding, "-bf", "0", "-pix_fmt",
                                             "yuv444p"}
                                 + more + QStringList{out});
    };
    // The second part (from frame 76, 3.8 s) codes otherwise under the same
    // parameter set numbers; its parameter sets go once, before it, and its
    // IDR 3.45 s in (7.25 s) comes without them.
    return part(QStringLiteral("end_frame=76"), QStringLiteral("cabac=1:ref=1"), {}, first)
        && part(QStringLiteral("start_frame=76"), QStringLiteral("cabac=0:ref=4:8x8dct=0"),
                {"-force_key_frames", "3.45"}, second)
        && TestMedia::ffmpeg({"-i", second, "-c", "copy", "-frames:v", "1", "-bsf:v", "filter_units=pass_types=7|8",
                              headers})
        && TestMedia::ffmpeg({"-i", second, "-c", "copy", "-bsf:v", "filter_units=remove_types=7|8", bare})
        && join({first, headers, bare}, joined)
        && TestMedia::ffmpeg({"-r", "20", "-i", joined, "-f", "lavfi", "-i", "sine=frequency=440:duration=10", "-c:v",
                              "copy", "-c:a", "libmp3lame", "-shortest", path});
}

// Frame 1 lands at 1/30 + 0.006*sin(1.7), about 0.0393 s, or 3535 ticks where the even grid has
// 3000. Neighbours move by at most 12 ms against each other, less than the 33 ms between them, so
// times keep rising. The vfr mode and the 90000 time bases carry these ticks through encoder and
// muxer unrounded to a frame grid.
bool variableRateMp4(const QString &path, double seconds)
{
    const QString duration = QString::number(seconds, 'f', 3);
    return TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30:duration=" + duration, "-f", "lavfi",
                              "-i", "sine=frequency=440:duration=" + duration, "-vf",
                              "settb=1/90000,setpts='(N/30+0.006*sin(N*1.7))/TB'", "-c:v", "libx264", "-bf", "2", "-g",
                              "30", "-pix_fmt", "yuv420p", "-fps_mode", "vfr", "-enc_time_base", "1/90000",
                              "-video_track_timescale", "90000", "-c:a", "aac", "-shortest", path});
}

namespace {

// `muxing` goes before the size and pixel format so that these win over what a -target preset
// sets.
bool programStream(const QString &path, const QStringList &muxing)
{
    QStringList arguments{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=3", "-f", "lavfi", "-i",
                          "sine=frequency=440:duration=3"};
    arguments << muxing << QStringList{"-s", "160x120", "-pix_fmt", "yuv420p", path};
    return TestMedia::ffmpeg(arguments);
}

} // namespace

// The format is named outright, so the extension of `path` does not decide the container.
bool dvdProgramStream(const QString &path)
{
    return programStream(path, {"-c:v", "mpeg2video", "-bf", "2", "-g", "12", "-c:a", "mp2", "-f", "vob"});
}

bool svcdProgramStream(const QString &path)
{
    // A low rate keeps the pictures smaller than the SVCD's packets.
    return programStream(path, {"-target", "pal-svcd", "-b:v", "150k", "-maxrate", "150k", "-minrate", "0",
                                "-bufsize", "200k"});
}

bool movWithLastFrameCutOff(const QString &path)
{
    // The index first, the video alone: the last sample is the file's last bytes.
    const QString whole = sibling(path, QStringLiteral("-whole.mov"));
    if (!TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2.04", "-c:v", "libx264",
                            "-bf", "2", "-g", "25", "-pix_fmt", "yuv420p", "-movflags", "+faststart", whole}))
        return false;
    // Asks where each packet's bytes lie in the file, to find the last sample's place without
    // parsing the index here.
    const QByteArray packets = MediaCheck::toolOutput(
        "ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries", "packet=pos,size", "-of", "compact", whole});
    qint64 lastStart = 0;
    qint64 lastSize = 0;
    for (const QByteArray &line : packets.split('\n')) {
        // A line without a position, such as the empty one after the last newline, keeps -1 and
        // can never be taken as the last packet.
        qint64 start = -1;
        qint64 size = 0;
        for (const QByteArray &field : line.trimmed().split('|')) {
            if (field.startsWith("pos="))
                start = field.mid(4).toLongLong();
            else if (field.startsWith("size="))
                size = field.mid(5).toLongLong();
        }
        if (start >= lastStart) {
            lastStart = start;
            lastSize = size;
        }
    }
    QFile file(whole);
    // A sample of at least 2 bytes can lose some and keep some. The comparison with the file size
    // proves that nothing, such as an index, follows the sample, so the cut harms it alone. A
    // failed ffprobe ends here too, with lastSize still 0.
    if (lastSize < 2 || !file.open(QIODevice::ReadOnly) || lastStart + lastSize != file.size()) {
        ADD_FAILURE() << "the MOV does not end with its last video sample";
        return false;
    }
    QFile out(path);
    // Copies from the file's start to the middle of the last sample: one of 901 bytes at 40000
    // gives 40450 bytes. The index is copied whole and still lists all 51 frames.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file.read(lastStart + lastSize / 2)) <= 0) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return false;
    }
    return true;
}

// MJPEG codes each picture by itself, so no keyframe interval is set; yuvj420p is the full-range
// format usual for JPEG.
bool mjpegMov(const QString &path)
{
    return TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=4", "-f", "lavfi", "-i",
                              "sine=frequency=440:duration=4", "-c:v", "mjpeg", "-q:v", "5", "-pix_fmt", "yuvj420p",
                              "-c:a", "mp2", "-shortest", path});
}

// The order of the -map options sets the order of the tracks. Neighbouring frames can close up by
// at most 24 ms of their 33 ms, so even at this swing the times rise.
bool variableRateMovSoundFirst(const QString &path)
{
    return TestMedia::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=4", "-f", "lavfi", "-i",
                              "testsrc2=size=160x120:rate=30:duration=4", "-map", "0:a", "-map", "1:v", "-vf",
                              "settb=1/90000,setpts='(N/30+0.012*sin(N*1.7))/TB'", "-c:v", "libx264", "-bf", "2", "-g",
                              "30", "-pix_fmt", "yuv420p", "-fps_mode", "vfr", "-enc_time_base", "1/90000",
                              "-video_track_timescale", "90000", "-c:a", "aac", "-shortest", path});
}

// Frame 89 is shown at 2 + 29/15 = 3.933 s and frame 90 would come at 4 s, so -t 4 ends the video
// after 90 of the source's 120 frames.
bool variableRateMovEndingBeforeItsLastFrame(const QString &path)
{
    // 60 frames at 30 fps, then 30 at 15 fps, on a clock of 1/600 s with
    // B-frames: the encoder gives the last samples one tick each, and the
    // track's duration (3.898 s) ends before its last frame is shown (3.933 s).
    return TestMedia::ffmpeg({"-f", "lavfi", "-i", "sine=duration=4:sample_rate=48000", "-f", "lavfi", "-i",
                              "testsrc2=size=160x120:rate=30:duration=4", "-map", "0:a", "-map", "1:v", "-vf",
                              "settb=1/600,setpts='if(lt(N\\,60)\\,N/30\\,2+(N-60)/15)/TB'", "-fps_mode", "vfr",
                              "-enc_time_base", "1/600", "-video_track_timescale", "600", "-c:v", "libx264", "-bf", "2",
                              "-g", "30", "-pix_fmt", "yuv420p", "-c:a", "aac", "-t", "4", path});
}

} // namespace OddMedia
