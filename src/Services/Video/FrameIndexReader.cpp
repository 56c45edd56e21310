#include "Services/Video/FrameIndexReader.h"

#include "Services/MovIndexCache.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace FrameIndexReader {

namespace {

// How far a packet's time may fall behind the latest before the file's clock
// counts as having jumped back: decoding order runs behind showing order by a
// few frames (B-frames), never by this much.
constexpr double jumpBack = 1.0;
// The farthest from 0 a time in a listing is believed: a hundred years of
// video. A time past it (1e308 from a damaged file) stands for no frame, and
// times within it stay finite and finer than a microsecond whatever is taken
// from them.
constexpr double farthestTime = 100.0 * 365 * 24 * 3600;

// The value of `key` in a compact line ("packet|stream_index=0|pts_time=1.5|…").
QByteArrayView value(QByteArrayView line, QByteArrayView key)
{
    qsizetype at = 0;
    while (at < line.size()) {
        qsizetype end = line.indexOf('|', at);
        if (end < 0)
            end = line.size();
        const QByteArrayView field = line.sliced(at, end - at);
        if (field.size() > key.size() && field.startsWith(key) && field.at(key.size()) == '=')
            return field.sliced(key.size() + 1);
        at = end + 1;
    }
    return {};
}

// The line of `text` that begins at `at`, without the spaces around it;
// `at` moves past it.
QByteArrayView nextLine(const QByteArray &text, qsizetype &at)
{
    qsizetype end = text.indexOf('\n', at);
    if (end < 0)
        end = text.size();
    const QByteArrayView line = QByteArrayView(text).sliced(at, end - at).trimmed();
    at = end + 1;
    return line;
}

// A time of the listing; none for a text that is no number, is not finite
// or lies absurdly far off.
std::optional<double> seconds(QByteArrayView text)
{
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok && std::isfinite(number) && std::abs(number) <= farthestTime ? std::optional<double>(number)
                                                                            : std::nullopt;
}

// Follows one stream's clock through the file, in decoding order: false
// for a packet whose time falls back behind the latest.
struct Clock {
    double latest = -std::numeric_limits<double>::infinity();

    bool advance(double time)
    {
        if (time < latest - jumpBack)
            return false;
        latest = std::max(latest, time);
        return true;
    }
};

} // namespace

std::optional<MovieFrames> fromMovieFile(const QString &path, double firstTimestamp)
{
    const std::shared_ptr<const MovIndexCache::Index> movie = MovIndexCache::read(path);
    if (!movie || !movie->video)
        return std::nullopt;
    std::optional<MovVideoTrack> track =
        MovVideoTrack::fromTrack(path, movie->file.fileSize, *movie->video, firstTimestamp);
    if (!track)
        return std::nullopt;
    VideoFrameIndex index = track->frameIndex();
    if (index.isEmpty())
        return std::nullopt;
    return MovieFrames{std::move(index), std::move(*track)};
}

QStringList scanArguments(const QString &path)
{
    // An MPEG program stream (DVD, SVCD, old camcorders) or an AVI gives a
    // picture a time only where a packet of the stream begins with it; the
    // others carry only the time they are decoded. ffmpeg works out when they
    // are shown from the decoding times of the pictures after them, as its
    // decoder shows them; a file whose pictures all carry their time reads the
    // same either way.
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-fflags"),
            QStringLiteral("+genpts"),
            QStringLiteral("-show_entries"),
            QStringLiteral("format=start_time:packet=stream_index,pts_time,dts_time,pos,flags"),
            QStringLiteral("-of"),
            QStringLiteral("compact"),
            QFileInfo(path).absoluteFilePath()};
}

QStringList firstTimestampArguments(const QString &path)
{
    return {QStringLiteral("-v"),           QStringLiteral("error"),   QStringLiteral("-show_entries"),
            QStringLiteral("format=start_time"), QStringLiteral("-of"), QStringLiteral("compact"),
            QFileInfo(path).absoluteFilePath()};
}

double firstTimestamp(const QByteArray &output)
{
    qsizetype at = 0;
    while (at < output.size()) {
        const QByteArrayView line = nextLine(output, at);
        if (line.startsWith("format|"))
            return seconds(value(line, "start_time")).value_or(0);
    }
    return 0;
}

QStringList partScanArguments(const QString &path, double from, double to, double firstTimestamp)
{
    // On ffmpeg's clock: an end counted from the start ("+") would count
    // from the first packet read, which a seek may find well before it.
    const auto onClock = [firstTimestamp](double seconds) { return QString::number(seconds + firstTimestamp, 'f', 6); };
    const QString interval = from > 0 ? onClock(from) + QLatin1Char('%') + onClock(to)
                                      : QLatin1Char('%') + onClock(to);
    QStringList arguments = scanArguments(path);
    arguments.insert(arguments.size() - 1, QStringLiteral("-read_intervals"));
    arguments.insert(arguments.size() - 1, interval);
    return arguments;
}

qsizetype packetsToFirstPicture(const QByteArray &scan, int videoStream)
{
    // Pictures a decoder holds back before it shows the first (B-frames
    // and their reordering), at most.
    constexpr qsizetype heldBack = 16;
    const QByteArray videoIndex = QByteArray::number(videoStream);
    qsizetype packets = 0;
    qsizetype at = 0;
    while (at < scan.size()) {
        const QByteArrayView line = nextLine(scan, at);
        if (!line.startsWith("packet|") || value(line, "stream_index") != videoIndex)
            continue;
        ++packets;
        if (value(line, "flags").contains('K'))
            return packets + heldBack;
    }
    return 0;
}

QStringList firstPicturesArguments(const QString &path, int videoStream, qsizetype packets)
{
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-select_streams"),
            QString::number(videoStream),
            QStringLiteral("-read_intervals"),
            QStringLiteral("%+#%1").arg(packets),
            QStringLiteral("-show_entries"),
            QStringLiteral("frame=best_effort_timestamp_time"),
            QStringLiteral("-of"),
            QStringLiteral("compact"),
            QFileInfo(path).absoluteFilePath()};
}

std::optional<double> firstPictureTime(const QByteArray &output)
{
    std::optional<double> first;
    qsizetype at = 0;
    while (at < output.size()) {
        const QByteArrayView line = nextLine(output, at);
        if (!line.startsWith("frame|"))
            continue;
        // Shown in the order of their times: the first is the earliest.
        if (const std::optional<double> time = seconds(value(line, "best_effort_timestamp_time")))
            first = first ? std::min(*first, *time) : *time;
    }
    return first;
}

std::optional<VideoFrameIndex> fromScan(const QByteArray &output, int videoStream, int audioStream,
                                        bool seeksWithoutIndex, std::optional<double> firstShown)
{
    double lastKeyframe = qQNaN();
    double keyframeGap = 0;
    QList<double> keyframes;
    const QByteArray videoIndex = QByteArray::number(videoStream);
    const QByteArray audioIndex = QByteArray::number(audioStream);
    QList<double> times;
    Clock video;
    Clock audio;
    double firstTimestamp = 0;
    // Where the first packet of either stream past a jump starts: the file is
    // one clock up to there, and only that part is on the timeline.
    bool jumped = false;
    qint64 jumpPosition = std::numeric_limits<qint64>::max();
    qsizetype at = 0;
    while (at < output.size()) {
        const QByteArrayView line = nextLine(output, at);
        if (line.startsWith("format|")) {
            firstTimestamp = seconds(value(line, "start_time")).value_or(0);
            continue;
        }
        if (!line.startsWith("packet|"))
            continue;
        const QByteArrayView stream = value(line, "stream_index");
        const bool isVideo = stream == videoIndex;
        if (!isVideo && (audioStream < 0 || stream != audioIndex))
            continue;
        // Past the jump, only where the part after it begins in the file
        // counts: a packet is listed once it is whole, so a long one (a
        // keyframe) is listed after short ones (sound) that begin after it.
        const qint64 position = value(line, "pos").toLongLong();
        if (jumped) {
            if (position > 0)
                jumpPosition = std::min(jumpPosition, position);
            continue;
        }
        const std::optional<double> pts = seconds(value(line, "pts_time"));
        // A packet without a decoding time (Matroska's B-frames) is followed
        // by the time it is shown.
        const std::optional<double> dts = seconds(value(line, "dts_time"));
        const std::optional<double> clockTime = dts ? dts : pts;
        if (!clockTime)
            continue;
        if (!(isVideo ? video : audio).advance(*clockTime)) {
            jumped = true;
            if (position > 0)
                jumpPosition = position;
            continue;
        }
        // A packet the file's edit list hides is decoded but never shown.
        const QByteArrayView flags = value(line, "flags");
        if (isVideo && pts && !flags.contains('D')
            && (!firstShown || *pts >= *firstShown - VideoFrameIndex::allowance / 2))
            times.append(*pts);
        if (isVideo && pts && flags.contains('K')) {
            if (!std::isnan(lastKeyframe))
                keyframeGap = std::max(keyframeGap, *pts - lastKeyframe);
            lastKeyframe = *pts;
            keyframes.append(*pts);
        }
    }
    if (times.isEmpty())
        return std::nullopt;
    for (double &time : times)
        time -= firstTimestamp;
    for (double &time : keyframes)
        time -= firstTimestamp;
    const double preroll = seeksWithoutIndex ? keyframeGap + 0.5 : 0;
    VideoFrameIndex index(std::move(times), std::nullopt, preroll, keyframes);
    // Whatever the index refused of the times leaves it without a frame: no index.
    if (index.isEmpty())
        return std::nullopt;
    if (!jumped)
        return index;
    const qint64 bytes = jumpPosition == std::numeric_limits<qint64>::max() ? -1 : jumpPosition;
    return VideoFrameIndex(index.times(), VideoFrameIndex::Jump{index.lastFrame(), bytes}, preroll, keyframes);
}

bool partServes(const VideoFrameIndex &part, double from, double start, double end, double timelineEnd)
{
    if (from <= 0)
        return true;
    // How far before its time a seek may land on the keyframe before it.
    constexpr double farthestLanding = 2 * VideoFrameIndex::unindexedSeekPreroll;
    const std::optional<double> keyframe = part.keyframeAtOrBefore(start);
    if (!keyframe || !part.keyframeAtOrBefore(*keyframe - 2 * VideoFrameIndex::allowance)
        || part.timeOf(0) < from - farthestLanding)
        return false;
    if (part.frameAt(end) < part.size())
        return true;
    // A segment to the timeline's end: the last frame starts up to a frame's
    // length (at the slowest rates, a second) before it.
    constexpr double lastFrameLength = 1;
    return timelineEnd > 0 && end >= timelineEnd - lastFrameLength
        && part.lastFrame() >= timelineEnd - lastFrameLength;
}

std::optional<VideoFrameIndex> joined(const QList<VideoFrameIndex> &parts)
{
    QList<double> times;
    QList<double> keyframes;
    double preroll = 0;
    std::optional<VideoFrameIndex::Jump> jump;
    for (const VideoFrameIndex &part : parts) {
        times.append(part.times());
        keyframes.append(part.keyframes());
        preroll = std::max(preroll, part.seekPreroll());
        if (part.jump()) {
            jump = part.jump();
            break;
        }
    }
    VideoFrameIndex index(std::move(times), jump, preroll, std::move(keyframes));
    return index.isEmpty() ? std::nullopt : std::optional<VideoFrameIndex>(std::move(index));
}

int scannedVideoStream(const VideoInfo &info)
{
    for (const SourceStream &stream : info.streams) {
        if (stream.kind == SourceStream::Kind::video && !stream.isAttachedPicture)
            return stream.index;
    }
    return -1;
}

int scannedAudioStream(const VideoInfo &info)
{
    for (const SourceStream &stream : info.streams) {
        if (stream.kind == SourceStream::Kind::audio)
            return stream.index;
    }
    return -1;
}

} // namespace FrameIndexReader
