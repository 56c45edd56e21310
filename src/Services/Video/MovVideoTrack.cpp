#include "Services/Video/MovVideoTrack.h"

#include "Services/MovBoxes.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using namespace MovBoxes;

// The bytes of a sample read for what its pictures are: parameter sets, SEI
// and the first slice's header come first.
constexpr qint64 headBytes = 16 * 1024;
// How far back a start is looked for: keyframes this many apart, or samples
// this many back, would be no file to cut.
constexpr int keyframesBack = 64;
constexpr qsizetype samplesBack = 3000;
// Keyframes read to find the longest pre-roll a seek needs.
constexpr int keyframesSampled = 12;

// Reads bits of an RBSP (emulation prevention bytes already removed).
class Bits
{
public:
    explicit Bits(QByteArray data) : m_data(std::move(data)) {}

    bool atEnd() const { return m_bit >= qsizetype(m_data.size()) * 8; }
    int bit()
    {
        if (atEnd()) {
            m_failed = true;
            return 0;
        }
        const int value = (uchar(m_data.at(m_bit / 8)) >> (7 - m_bit % 8)) & 1;
        ++m_bit;
        return value;
    }
    quint32 bits(int n)
    {
        quint32 value = 0;
        for (int i = 0; i < n; ++i)
            value = (value << 1) | quint32(bit());
        return value;
    }
    // Exp-Golomb, unsigned.
    quint32 ue()
    {
        int zeros = 0;
        while (bit() == 0 && !m_failed) {
            if (++zeros > 31) {
                m_failed = true;
                return 0;
            }
        }
        return (quint32(1) << zeros) - 1 + bits(zeros);
    }
    bool failed() const { return m_failed; }

private:
    QByteArray m_data;
    qsizetype m_bit = 0;
    bool m_failed = false;
};

QByteArray unescaped(QByteArrayView nal)
{
    QByteArray out;
    out.reserve(nal.size());
    int zeros = 0;
    for (const char c : nal) {
        if (zeros >= 2 && c == 3) {
            zeros = 0;
            continue;
        }
        zeros = c == 0 ? zeros + 1 : 0;
        out.append(c);
    }
    return out;
}

// The recovery point SEI in the payload of an SEI unit (after its header):
// its frame count; none when the unit has none.
std::optional<int> recoveryFrames(QByteArrayView payload)
{
    const QByteArray rbsp = unescaped(payload);
    qsizetype at = 0;
    while (at + 2 <= rbsp.size()) {
        int type = 0;
        while (at < rbsp.size() && uchar(rbsp.at(at)) == 0xff) {
            type += 255;
            ++at;
        }
        if (at >= rbsp.size())
            break;
        type += uchar(rbsp.at(at++));
        int size = 0;
        while (at < rbsp.size() && uchar(rbsp.at(at)) == 0xff) {
            size += 255;
            ++at;
        }
        if (at >= rbsp.size())
            break;
        size += uchar(rbsp.at(at++));
        if (at + size > rbsp.size())
            break;
        if (type == 6) { // recovery point
            Bits bits(rbsp.mid(at, size));
            const quint32 frames = bits.ue();
            return bits.failed() ? std::nullopt : std::optional<int>(int(std::min<quint32>(frames, 1u << 16)));
        }
        at += size;
        // rbsp_trailing_bits
        if (at < rbsp.size() && uchar(rbsp.at(at)) == 0x80)
            break;
    }
    return std::nullopt;
}

// What the NAL units at the head of a sample say about decoding from it.
struct Head {
    bool randomAccess = false;         // IDR, or an HEVC random access point
    bool intraSlice = false;           // an H.264 I-slice outside an IDR
    std::optional<int> recovery;       // a recovery point, and after how many frames it is whole
};

Head readHead(const QByteArray &bytes, int lengthSize, bool hevc)
{
    Head head;
    qsizetype at = 0;
    while (at + lengthSize <= bytes.size()) {
        quint32 length = 0;
        for (int i = 0; i < lengthSize; ++i)
            length = (length << 8) | uchar(bytes.at(at + i));
        at += lengthSize;
        if (length == 0 || at >= bytes.size())
            break;
        const QByteArrayView nal = QByteArrayView(bytes).sliced(at, std::min<qsizetype>(length, bytes.size() - at));
        if (hevc) {
            if (nal.size() < 2)
                break;
            const int type = (uchar(nal.at(0)) >> 1) & 0x3f;
            if (type <= 31) {
                head.randomAccess = type >= 16 && type <= 23;
                return head;
            }
            if (type == 39) { // prefix SEI
                if (const std::optional<int> frames = recoveryFrames(nal.sliced(2)))
                    head.recovery = frames;
            }
        } else {
            const int type = uchar(nal.at(0)) & 0x1f;
            if (type == 5) {
                head.randomAccess = true;
                return head;
            }
            if (type == 1) {
                Bits bits(unescaped(nal.sliced(1, std::min<qsizetype>(nal.size() - 1, 16))));
                bits.ue(); // first_mb_in_slice
                const quint32 sliceType = bits.ue();
                head.intraSlice = !bits.failed() && (sliceType % 5 == 2 || sliceType % 5 == 4);
                return head;
            }
            if (type == 6) {
                if (const std::optional<int> frames = recoveryFrames(nal.sliced(1)))
                    head.recovery = frames;
            }
        }
        at += length;
    }
    return head;
}

int nalLengthSize(const QByteArray &configuration, bool hevc)
{
    const qsizetype at = hevc ? 21 : 4;
    if (configuration.size() <= at)
        return 4;
    return (uchar(configuration.at(at)) & 3) + 1;
}

} // namespace

std::optional<MovVideoTrack> MovVideoTrack::open(const QString &path, double firstTimestamp)
{
    const std::optional<MovieFile> read = readMovieFile(path);
    return read ? fromMovie(path, read->movie.moov, read->fileSize, firstTimestamp) : std::nullopt;
}

bool MovVideoTrack::indexReachesPastEnd(const QByteArray &moov, qint64 fileSize)
{
    const QList<Box> top = children(moov, 0, moov.size());
    if (top.size() != 1 || top.first().type != "moov")
        return false;
    const Box &movie = top.first();
    for (const Box &trak : children(moov, movie.content, movie.end)) {
        if (trak.type != "trak" || handlerType(moov, trak) != "vide")
            continue;
        const std::optional<MovSampleTable::Track> track = MovSampleTable::read(moov, trak, fileSize);
        if (track && track->dataEnd > fileSize)
            return true;
    }
    return false;
}

std::optional<MovVideoTrack> MovVideoTrack::fromMovie(const QString &path, const QByteArray &moov, qint64 fileSize,
                                                      double firstTimestamp)
{
    const std::optional<MovSampleTable::VideoTrack> video = MovSampleTable::soleVideo(moov, fileSize);
    return video ? fromTrack(path, fileSize, *video, firstTimestamp) : std::nullopt;
}

std::optional<MovVideoTrack> MovVideoTrack::fromTrack(const QString &path, qint64 fileSize,
                                                      const MovSampleTable::VideoTrack &video, double firstTimestamp)
{
    // Which samples the edit list shows, and where, as the player is told.
    const std::optional<MovSampleTable::Presentation> &shown = video.presentation;
    if (!shown || !shown->firstShown)
        return std::nullopt;
    MovSampleTable::Track track = video.track;
    // The samples a recording cut off in the writing lists past its end
    // were never written whole: ffmpeg shows none of them, and none of the
    // samples before them (decoded earlier) needs them.
    const bool cutOff = track.held < track.samples.size();
    const qsizetype missing = track.samples.size() - track.held;
    track.samples.resize(track.held);

    MovVideoTrack result;
    result.m_path = path;
    result.m_cutOff = cutOff;
    result.m_missing = missing;
    result.m_fileSize = fileSize;
    result.m_codec = track.format == "avc1" || track.format == "avc3" ? Codec::h264
        : track.format == "hvc1" || track.format == "hev1"          ? Codec::hevc
                                                                      : Codec::other;
    result.m_lengthSize = nalLengthSize(track.configuration, result.m_codec == Codec::hevc);
    for (const MovSampleTable::Sample &sample : track.samples) {
        result.m_shown.append(shown->shows(sample.compositionTime));
        result.m_times.append(shown->movieTime(sample.compositionTime) - firstTimestamp);
        result.m_decodeTimes.append(shown->movieTime(sample.decodeTime) - firstTimestamp);
    }
    result.m_track = std::move(track);
    return result;
}

std::optional<MovVideoTrack> MovVideoTrack::fromMovie(std::shared_ptr<QFile> file, const QByteArray &moov,
                                                      qint64 fileSize, double firstTimestamp)
{
    if (!file)
        return std::nullopt;
    std::optional<MovVideoTrack> track = fromMovie(file->fileName(), moov, fileSize, firstTimestamp);
    if (track)
        track->m_file = std::move(file);
    return track;
}

std::optional<MovVideoTrack::Start> MovVideoTrack::startAt(qsizetype sample) const
{
    if (m_codec == Codec::other)
        return std::nullopt;
    if (const auto found = m_starts.constFind(sample); found != m_starts.cend())
        return *found;
    const MovSampleTable::Sample &entry = m_track.samples.at(sample);
    // A sample past the end of a file cut short has no pictures to read.
    if (entry.offset + entry.size > m_fileSize)
        return std::nullopt;
    std::optional<Start> start;
    QFile own(m_path);
    QFile &file = m_file ? *m_file : own;
    if ((m_file || own.open(QIODevice::ReadOnly)) && file.seek(entry.offset)) {
        const QByteArray bytes = file.read(std::min<qint64>(entry.size, headBytes));
        const Head head = readHead(bytes, m_lengthSize, m_codec == Codec::hevc);
        start = Start{};
        if (head.randomAccess || (head.intraSlice && !head.recovery)) {
            start->canStart = true;
            start->shownFrom = m_times.at(sample);
            start->wholeFrom = m_times.at(sample);
        } else if (head.recovery) {
            // A recovery point says its pictures are whole the count of frames
            // after it, but with several reference frames an encoder's refresh
            // does not always hold to that: decoded from one, the pictures are
            // whole by the next keyframe's count at the latest.
            start->canStart = true;
            qsizetype next = sample + 1;
            while (next < m_track.samples.size() && !m_track.samples.at(next).sync)
                ++next;
            const qsizetype last = m_track.samples.size() - 1;
            start->shownFrom = m_times.at(std::min(sample + *head.recovery, last));
            start->wholeFrom = m_times.at(std::min(next + *head.recovery, last));
        }
    }
    m_starts.insert(sample, start);
    return start;
}

VideoFrameIndex MovVideoTrack::frameIndex() const
{
    // ffmpeg shows nothing decoded before the first sample decoding can
    // start at, and nothing of what follows it until its pictures are whole.
    double wholeFrom = -std::numeric_limits<double>::infinity();
    qsizetype firstStart = 0;
    for (qsizetype n = 0; n < m_track.samples.size() && n < samplesBack; ++n) {
        const std::optional<Start> start = startAt(n);
        if (!start)
            break;
        if (start->canStart) {
            firstStart = n;
            wholeFrom = start->shownFrom;
            break;
        }
    }
    QList<double> times;
    times.reserve(m_times.size());
    // The samples the index calls keyframes, shown or not: where ffmpeg's
    // seek lands.
    QList<double> keyframes;
    for (qsizetype n = 0; n < m_times.size(); ++n) {
        if (m_track.samples.at(n).sync)
            keyframes.append(m_times.at(n));
        if (n >= firstStart && m_shown.at(n) && m_times.at(n) >= wholeFrom - VideoFrameIndex::allowance / 2)
            times.append(m_times.at(n));
    }
    return VideoFrameIndex(std::move(times), std::nullopt, 0, std::move(keyframes));
}

qsizetype MovVideoTrack::landing(double seconds) const
{
    // ffmpeg seeks to the last keyframe listed whose decoding time is at or
    // before the time; -1 when none is.
    qsizetype before = -1;
    for (qsizetype n = 0; n < m_track.samples.size(); ++n) {
        if (m_track.samples.at(n).sync && m_decodeTimes.at(n) <= seconds + VideoFrameIndex::allowance
            && (before < 0 || m_decodeTimes.at(n) >= m_decodeTimes.at(before)))
            before = n;
    }
    return before;
}

std::optional<MovVideoTrack::DecodeStart> MovVideoTrack::earlierDecodeStart(double seconds) const
{
    // The frame the time stands for.
    double frame = std::numeric_limits<double>::infinity();
    for (qsizetype n = 0; n < m_times.size(); ++n) {
        if (m_shown.at(n) && m_times.at(n) >= seconds - VideoFrameIndex::allowance)
            frame = std::min(frame, m_times.at(n));
    }
    if (!std::isfinite(frame))
        return std::nullopt;
    // With no keyframe listed before the time, ffmpeg's seek lands on
    // whichever it finds (not always the first after it): the file is read
    // from its start, where decoding begins with its first keyframe.
    const qsizetype landed = landing(seconds);
    if (landed < 0)
        return DecodeStart{0, false};
    // Whether a seek can land at or before a sample: a keyframe is listed there.
    const auto decodeFrom = [this](qsizetype n) {
        return DecodeStart{std::max(0.0, m_times.at(n)), landing(m_decodeTimes.at(n)) >= 0};
    };
    // A frame shown before the keyframe the seek lands on, though decoded
    // after it (a B-frame of an open group, as MPEG-2 from DVDs and
    // camcorders has them), leans on the pictures before that keyframe:
    // decoding begins at the keyframe before it, whatever the codec.
    if (frame < m_times.at(landed) - VideoFrameIndex::allowance / 2) {
        for (qsizetype n = landed - 1; n >= 0; --n) {
            if (m_track.samples.at(n).sync && m_times.at(n) <= frame + 1e-6)
                return decodeFrom(n);
        }
        return DecodeStart{0, false};
    }
    const auto serves = [frame](const std::optional<Start> &start) {
        return start && start->canStart && start->wholeFrom <= frame + 1e-6;
    };
    const std::optional<Start> start = startAt(landed);
    if (!start || serves(start))
        return std::nullopt;
    // The keyframes before it, then any sample before it: a file may call a
    // picture a keyframe that is none and leave the real ones unmarked.
    int keyframes = 0;
    for (qsizetype n = landed - 1; n >= 0 && keyframes < keyframesBack; --n) {
        if (!m_track.samples.at(n).sync)
            continue;
        ++keyframes;
        if (serves(startAt(n)))
            return decodeFrom(n);
    }
    for (qsizetype n = landed - 1; n >= 0 && landed - n <= samplesBack; --n) {
        if (!m_track.samples.at(n).sync && serves(startAt(n)))
            return decodeFrom(n);
    }
    return std::nullopt;
}

double MovVideoTrack::seekPreroll() const
{
    if (m_codec == Codec::other)
        return 0;
    double preroll = 0;
    int sampled = 0;
    for (qsizetype n = 0; n < m_track.samples.size() && sampled < keyframesSampled; ++n) {
        if (!m_track.samples.at(n).sync)
            continue;
        ++sampled;
        const std::optional<Start> start = startAt(n);
        if (!start || (start->canStart && start->wholeFrom <= m_times.at(n)))
            continue;
        // The frames from this keyframe until its pictures are whole: a seek
        // to the last of them must begin before the keyframe.
        const double lastBroken = start->canStart ? start->wholeFrom - 1e-3 : m_times.at(n);
        if (const std::optional<DecodeStart> from = earlierDecodeStart(lastBroken))
            preroll = std::max(preroll, lastBroken - from->time);
    }
    return preroll;
}
