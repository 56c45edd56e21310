/*
 * Runs ffprobe on a video file, decodes its JSON strictly and turns it into the facts the rest of
 * the program works with: timeline length, picture, sound, stream list, creation time. Each public
 * query waits for its turn in one shared queue, runs a probe and checks for cancellation before it
 * uses the output. JSON first becomes a ProbeOutput of optional raw values, and parse then
 * converts the texts to numbers and settles fallbacks. videoInfo also refuses files that cannot be
 * played, while sourceFacts keeps its last result and reuses it as long as path and file stamp
 * match.
 */
#include "Services/Video/VideoService.h"

#include "Foundation/AppLog.h"
#include "Foundation/FormatUtils.h"
#include "Foundation/JsonInput.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nRuntime.h"
#include "Models/KadrelError.h"
#include "Services/FFprobeCall.h"
#include "Services/ProjectRepository.h"
#include "Services/Video/MovMediaData.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrent>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Json = nlohmann::json;

// Carries a decoding failure inside this file. parse turns it into
// KadrelError::ffprobeParseFailed, while the creation time and audio codec readers catch it as
// std::exception and fall back, so callers of the service do not meet this type.
class DecodeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Optional fields: an absent key or null gives none; a present key of another
// JSON type fails the whole decode, naming the JSON path.
const Json *optionalMember(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// The path is written like a JSON pointer, so a text in place of a width reads "/streams/0/width:
// expected a number". Not returning lets callers such as optInteger end on it without a return
// value.
[[noreturn]] void typeMismatch(const std::string &path, const char *expected)
{
    throw DecodeError(path + ": expected " + expected);
}

// An optional member that, when present, must pass `isExpected`.
const Json *typedMember(const Json &object, const char *key, const std::string &path,
                        bool (Json::*isExpected)() const noexcept, const char *expected)
{
    const Json *value = optionalMember(object, key);
    // The check is passed as a pointer to one of Json's own is_... methods, so a single function
    // serves text, number, object and array members.
    if (value && !(value->*isExpected)())
        typeMismatch(path + "/" + key, expected);
    return value;
}

// An empty string counts as present and comes back as an empty QString, not as none.
std::optional<QString> optText(const Json &object, const char *key, const std::string &path)
{
    if (const Json *value = typedMember(object, key, path, &Json::is_string, "a string"))
        return QString::fromStdString(value->get<std::string>());
    return std::nullopt;
}

// Takes integers and floating-point values alike, so 1920 and 1920.0 both give 1920.
std::optional<double> optNumber(const Json &object, const char *key, const std::string &path)
{
    if (const Json *value = typedMember(object, key, path, &Json::is_number, "a number"))
        return value->get<double>();
    return std::nullopt;
}

// Reads a whole number however JSON spells it: 3 and 3.0 both give 3, while 3.5 or "3" fails the
// decode.
std::optional<qint64> optInteger(const Json &object, const char *key, const std::string &path)
{
    const Json *value = optionalMember(object, key);
    if (!value)
        return std::nullopt;
    // Unsigned values above the largest qint64 are held at that maximum; a plain conversion would
    // turn them negative.
    if (value->is_number_integer())
        return value->is_number_unsigned() ? qint64(std::min<std::uint64_t>(value->get<std::uint64_t>(),
                                                                           std::numeric_limits<qint64>::max()))
                                           : value->get<qint64>();
    if (value->is_number_float()) {
        const double d = value->get<double>();
        // The limit of 9.0e18 lies just under the qint64 maximum of about 9.22e18, so the cast
        // cannot overflow. Larger whole numbers in floating-point form fall through to the
        // mismatch error.
        if (std::trunc(d) == d && std::abs(d) < 9.0e18)
            return qint64(d);
    }
    typeMismatch(path + "/" + key, "an integer");
}

const Json *optObject(const Json &object, const char *key, const std::string &path)
{
    return typedMember(object, key, path, &Json::is_object, "an object");
}

const Json *optArray(const Json &object, const char *key, const std::string &path)
{
    return typedMember(object, key, path, &Json::is_array, "an array");
}

// One stream as ffprobe printed it, before any interpretation. Times, rates and counts that arrive
// as JSON strings stay text here, so an unreadable one such as "N/A" costs just that field later,
// whereas a wrong JSON type fails the whole decode.
struct ProbeStream {
    std::optional<QString> codecType, codecName, rFrameRate, avgFrameRate, startTime, duration, pixFmt,
        colorSpace, colorRange, bitsPerRawSample, profile, bitRate, codecTag, frameCount;
    std::optional<QString> language, title, fileName, timecode; // tags
    std::optional<double> width, height;
    std::optional<qint64> index, attachedPic, isDefault, isForced;
    // One entry per side data block, none where the block has no rotation. parse takes the first
    // entry that holds a value.
    std::vector<std::optional<double>> sideDataRotations;

    // A missing disposition counts as not attached, so such a video stream is treated as a real
    // picture.
    bool isAttachedPic() const { return attachedPic && *attachedPic == 1; }
};

// The parts of a probe that parse needs. The format name matters beyond display, because it
// decides how lengths and the player's clock are counted.
struct ProbeOutput {
    std::optional<QString> formatDuration, formatStart, formatName;
    // The time of the file's first packet (in file order), when it was read.
    std::optional<QString> firstPacketTime;
    bool hasStreams = false;
    std::vector<ProbeStream> streams;
};

// Walks the JSON once and copies out the known members; unknown ones are ignored. Absent sections
// leave their fields empty, but a wrong type anywhere along the way throws DecodeError, so a
// caller gets either a complete result or none.
ProbeOutput decodeProbeOutput(const QByteArray &data)
{
    Json root;
    try {
        root = JsonInput::parse(data);
    } catch (const Json::exception &error) {
        // Not only syntax: a number no double holds (1e400) is out_of_range,
        // and nesting past the limit is refused too.
        throw DecodeError(error.what());
    }
    if (!root.is_object())
        throw DecodeError("/: expected an object");
    ProbeOutput output;
    if (const Json *format = optObject(root, "format", "")) {
        output.formatDuration = optText(*format, "duration", "/format");
        output.formatStart = optText(*format, "start_time", "/format");
        output.formatName = optText(*format, "format_name", "/format");
    }
    if (const Json *streams = optArray(root, "streams", "")) {
        output.hasStreams = true;
        // Counted by index rather than by iterator because the index goes into the path of each
        // error message.
        for (std::size_t i = 0; i < streams->size(); ++i) {
            const Json &element = (*streams)[i];
            const std::string path = "/streams/" + std::to_string(i);
            if (!element.is_object())
                typeMismatch(path, "an object");
            ProbeStream stream;
            stream.codecType = optText(element, "codec_type", path);
            stream.codecName = optText(element, "codec_name", path);
            stream.width = optNumber(element, "width", path);
            stream.height = optNumber(element, "height", path);
            stream.rFrameRate = optText(element, "r_frame_rate", path);
            stream.avgFrameRate = optText(element, "avg_frame_rate", path);
            stream.index = optInteger(element, "index", path);
            stream.codecTag = optText(element, "codec_tag_string", path);
            if (const Json *disposition = optObject(element, "disposition", path)) {
                stream.attachedPic = optInteger(*disposition, "attached_pic", path + "/disposition");
                stream.isDefault = optInteger(*disposition, "default", path + "/disposition");
                stream.isForced = optInteger(*disposition, "forced", path + "/disposition");
            }
            if (const Json *tags = optObject(element, "tags", path)) {
                stream.language = optText(*tags, "language", path + "/tags");
                stream.title = optText(*tags, "title", path + "/tags");
                stream.fileName = optText(*tags, "filename", path + "/tags");
                stream.timecode = optText(*tags, "timecode", path + "/tags");
            }
            stream.startTime = optText(element, "start_time", path);
            stream.duration = optText(element, "duration", path);
            stream.pixFmt = optText(element, "pix_fmt", path);
            stream.colorSpace = optText(element, "color_space", path);
            stream.colorRange = optText(element, "color_range", path);
            stream.bitsPerRawSample = optText(element, "bits_per_raw_sample", path);
            stream.profile = optText(element, "profile", path);
            stream.bitRate = optText(element, "bit_rate", path);
            stream.frameCount = optText(element, "nb_frames", path);
            if (const Json *sideData = optArray(element, "side_data_list", path)) {
                for (std::size_t j = 0; j < sideData->size(); ++j) {
                    const std::string entryPath = path + "/side_data_list/" + std::to_string(j);
                    const Json &entry = (*sideData)[j];
                    if (!entry.is_object())
                        typeMismatch(entryPath, "an object");
                    // Stored even when empty, which keeps entries lined up with the side data
                    // list.
                    stream.sideDataRotations.push_back(optNumber(entry, "rotation", entryPath));
                }
            }
            output.streams.push_back(std::move(stream));
        }
    }
    if (const Json *packets = optArray(root, "packets", "")) {
        // An empty packet list is valid and leaves the first packet time unset; parse then keeps
        // its default clock for Matroska.
        if (!packets->empty()) {
            if (!packets->front().is_object())
                typeMismatch("/packets/0", "an object");
            output.firstPacketTime = optText(packets->front(), "pts_time", "/packets/0");
        }
    }
    return output;
}

// Strict text-to-number reading: the whole text must be the number, no blanks, no unit.
std::optional<double> readDouble(const std::optional<QString> &text)
{
    // Absent and empty text are treated alike, which also makes it valid to look at the first
    // character below.
    if (!text || text->isEmpty())
        return std::nullopt;
    std::string s = text->toStdString();
    const char *begin = s.data();
    const char *end = s.data() + s.size();
    // std::from_chars does not accept a leading plus, so one is skipped by hand.
    if (*begin == '+')
        ++begin;
    // Refuses what skipping the plus would let through: a bare "+", "++5" and "+-5". A plain "-5"
    // passes, since its minus is still the first character of the text.
    if (begin == end || *begin == '+' || (*begin == '-' && begin != s.data()))
        return std::nullopt;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // Both tests are needed: "N/A" fails with an error code, while "12.5s" reads 12.5 and stops
    // early, which only the end pointer shows. The texts "inf" and "nan" do parse, so callers must
    // test for finite values themselves.
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// The whole-number counterpart of readDouble: "300" gives 300, while "300.0" and a value beyond
// qint64 give none.
std::optional<qint64> readInteger(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const std::string s = text->toStdString();
    const char *begin = s.data();
    const char *end = s.data() + s.size();
    if (*begin == '+')
        ++begin;
    qint64 value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, 10);
    if (begin == end || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

std::optional<double> readFrameRate(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return FormatUtils::frameRate(*text);
}

// Drops the fraction and clamps to the range of int, because casting a double outside that range
// is undefined. 1919.9 gives 1919, 1e12 gives the largest int, and infinity or NaN gives 0.
int truncatedToInt(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double t = std::trunc(value);
    if (t >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (t <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(t);
}

// Any whole number of degrees into 0...359 (−90 → 270, 450 → 90, −450 → 270).
int normalisedRotation(double degrees)
{
    if (!std::isfinite(degrees))
        return 0;
    // The remainder is taken while the value is still a double, so even a huge angle fits the int.
    // fmod keeps the sign of its input: −450 leaves −90, which the next step lifts to 270.
    int r = int(std::fmod(std::trunc(degrees), 360.0));
    if (r < 0)
        r += 360;
    return r;
}

// Picks the stream whose size, rate and colour describe the file. The first video stream that is
// not cover art wins wherever it stands; cover art is used only when there is no other picture, as
// in a music file. Returns null without any video stream, and otherwise a pointer into the given
// vector, valid as long as that is unchanged.
const ProbeStream *primaryVideoStream(const std::vector<ProbeStream> &streams)
{
    const ProbeStream *firstVideo = nullptr;
    for (const ProbeStream &stream : streams) {
        if (stream.codecType != QStringLiteral("video"))
            continue;
        if (!stream.isAttachedPic())
            return &stream;
        if (!firstVideo)
            firstVideo = &stream;
    }
    return firstVideo;
}

// A missing or unfamiliar type becomes other, so the stream still appears in the list instead of
// being dropped.
SourceStream::Kind streamKind(const std::optional<QString> &codecType)
{
    const QString type = codecType.value_or(QString());
    if (type == QLatin1String("video"))
        return SourceStream::Kind::video;
    if (type == QLatin1String("audio"))
        return SourceStream::Kind::audio;
    if (type == QLatin1String("subtitle"))
        return SourceStream::Kind::subtitle;
    if (type == QLatin1String("data"))
        return SourceStream::Kind::data;
    if (type == QLatin1String("attachment"))
        return SourceStream::Kind::attachment;
    return SourceStream::Kind::other;
}

// The streams as an export sees them; a stream without its index (no
// ffprobe gives that) cannot be named on a command line and is left out.
QList<SourceStream> sourceStreams(const std::vector<ProbeStream> &streams)
{
    QList<SourceStream> out;
    for (const ProbeStream &stream : streams) {
        // The upper bound makes the narrowing to int below exact.
        if (!stream.index || *stream.index < 0 || *stream.index > std::numeric_limits<int>::max())
            continue;
        SourceStream s;
        s.index = int(*stream.index);
        s.kind = streamKind(stream.codecType);
        s.codecName = stream.codecName.value_or(QString());
        s.codecTag = stream.codecTag.value_or(QString());
        s.language = stream.language.value_or(QString());
        s.title = stream.title.value_or(QString());
        s.fileName = stream.fileName.value_or(QString());
        s.timecode = stream.timecode.value_or(QString());
        // Only the value 1 sets a flag; an absent disposition leaves it off.
        s.isDefault = stream.isDefault.value_or(0) == 1;
        s.isForced = stream.isForced.value_or(0) == 1;
        s.isAttachedPicture = stream.isAttachedPic();
        // Zero stands for an unknown frame count, whether the text is missing, unreadable or
        // negative.
        s.frameCount = std::max<qint64>(0, readInteger(stream.frameCount).value_or(0));
        const double duration = readDouble(stream.duration).value_or(0);
        // The finite test is needed because readDouble accepts "inf"; zero again means that the
        // stream gives no usable length.
        s.duration = std::isfinite(duration) && duration > 0 ? duration : 0;
        out.append(s);
    }
    return out;
}

// Folds absent, infinite and NaN into 0, for sums where a missing time should count as the zero
// point.
double finiteOrZero(std::optional<double> value)
{
    return value && std::isfinite(*value) ? *value : 0;
}

// The formats whose header gives the length from the movie's own zero, not
// from the first timestamp.
bool headerLengthCountsFromZero(const ProbeOutput &probe)
{
    const QString name = probe.formatName.value_or(QString());
    return name.contains(QLatin1String("mov")) || name.contains(QLatin1String("matroska"));
}

// The player (mpv) counts an MP4/MOV from its movie's zero, as its edit lists
// place the frames; every other file from its first timestamp, except
// Matroska.
bool playerCountsFromMovieZero(const ProbeOutput &probe)
{
    // ffprobe gives a comma-separated list of names for one demuxer, such as "mov,mp4,m4a", so the
    // list is split and a whole name compared.
    return probe.formatName.value_or(QString()).split(QLatin1Char(',')).contains(QLatin1String("mov"));
}

// mpv reads Matroska with a demuxer of its own, which starts its clock at the
// file's first packet (the first frame, when the muxer wrote the video first;
// the sound's priming often comes a little earlier) and gives the length from
// the container's zero.
bool playerCountsFromFirstPacket(const ProbeOutput &probe)
{
    return probe.formatName.value_or(QString()).split(QLatin1Char(',')).contains(QLatin1String("matroska"));
}

// True for MPEG transport and program streams, matched by whole name in the list. parse passes the
// answer on in VideoInfo.
bool seeksWithoutIndex(const ProbeOutput &probe)
{
    const QStringList names = probe.formatName.value_or(QString()).split(QLatin1Char(','));
    return names.contains(QLatin1String("mpegts")) || names.contains(QLatin1String("mpeg"));
}

// From the first timestamp to where the last stream ends. A picture or sound
// stream that does not say how long it lasts may be the longest: then the
// container's length counts too, and it alone where no stream says.
double timelineLength(const ProbeOutput &probe, double firstTimestamp)
{
    // Starting below any possible time means that "no stream was measured" fails the comparison
    // with the first timestamp further down.
    double end = -std::numeric_limits<double>::infinity();
    bool someUnmeasured = false;
    for (const ProbeStream &stream : probe.streams) {
        // Cover art is a still picture, so its times must not stretch the timeline.
        if (stream.isAttachedPic())
            continue;
        const auto start = readDouble(stream.startTime);
        const auto duration = readDouble(stream.duration);
        if (!start || !duration || !std::isfinite(*start) || !std::isfinite(*duration)) {
            const QString type = stream.codecType.value_or(QString());
            // Only picture and sound without a length bring in the container's figure. A subtitle
            // or data stream without one is passed over.
            someUnmeasured = someUnmeasured || type == QLatin1String("video") || type == QLatin1String("audio");
            continue;
        }
        // The end of a stream is its start plus its duration. With a picture from 0.5 for 10 s and
        // sound from 0 for 10.2 s, the end is 10.5, and with a first timestamp of 0 the timeline
        // lasts 10.5 s.
        end = std::max(end, *start + *duration);
    }
    const double length = finiteOrZero(readDouble(probe.formatDuration));
    // Brings the header's length to the same zero as the streams. For a MOV with length 12 and
    // first timestamp 2 it is 10; for formats outside that group the 12 stands as it is.
    const double containerLength = headerLengthCountsFromZero(probe) ? std::max(0.0, length - firstTimestamp) : length;
    // Also taken when the measured streams end at or before the first timestamp, which would give
    // a zero or negative length.
    if (!(end > firstTimestamp))
        return containerLength;
    return someUnmeasured ? std::max(end - firstTimestamp, containerLength) : end - firstTimestamp;
}

QString absolutePath(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

QString fileSystemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Size of a regular file in bytes (0 for anything else); throws fileIOFailed
// when the attributes cannot be read at all.
// A video deleted or moved away is said to be gone, with its path, rather
// than as ffprobe's failure to read it.
void requireFile(const QString &filePath)
{
    if (!QFileInfo::exists(filePath))
        throw KadrelError::sourceMissing(filePath);
}

// A video stream the prober names no codec for (an identifier no decoder
// here knows) can be neither shown nor cut, and the player fails on it
// without a reason. The picture that plays is the first video stream that is
// not cover art; cover art of its own says nothing of that.
void refuseUndecodableVideo(const VideoInfo &info)
{
    // Found in the finished stream list, which sourceStreams builds in ffprobe's order, so it is
    // the first picture that is not cover art.
    const SourceStream *video = nullptr;
    for (const SourceStream &stream : info.streams) {
        if (stream.kind == SourceStream::Kind::video && !stream.isAttachedPicture) {
            video = &stream;
            break;
        }
    }
    // A file without a moving picture, such as plain sound, passes. An absent codec name has
    // become an empty string in sourceStreams, so absent and "none" are treated the same.
    if (!video || (!video->codecName.isEmpty() && video->codecName != QLatin1String("none")))
        return;
    // The container's tag is all that names the codec then ("a64m"); an empty
    // one is printed by ffprobe as four "[0]".
    const bool tagged = !video->codecTag.isEmpty() && !video->codecTag.startsWith(QLatin1Char('['));
    const QString codec = tagged ? video->codecTag : QStringLiteral("unknown");
    // Tag and path are filled in by one call, so a percent sign followed by a digit inside the tag
    // is not mistaken for the next place marker.
    qCWarning(AppLog::video).noquote()
        << QStringLiteral("no decoder for the video stream %1 (%2): %3").arg(video->index).arg(codec, info.filePath);
    throw KadrelError::unsupportedCodec(
        L10nRuntime::text(L10nKeys::Reason::videoStreamNotDecodable, {QString::number(video->index), codec}));
}

// What the file's index says of its data: a file whose pictures and sound
// are all gone, or whose tables claim more samples than any index may, is
// refused; one cut short behind its start opens, and says so.
void checkMediaData(const QString &filePath, const MovMediaData::Holding &holding, VideoInfo &info)
{
    // The two refusals come before the milder case, which changes info and lets the file open.
    // Each case is logged with the path, since the texts thrown here do not carry it.
    if (holding.missing) {
        qCWarning(AppLog::video).noquote() << QStringLiteral("media data missing: %1 (%2 bytes, first sample at %3)")
                                                  .arg(filePath)
                                                  .arg(holding.fileSize)
                                                  .arg(holding.firstSample);
        throw KadrelError::fileIOFailed(L10nRuntime::text(L10nKeys::Reason::videoDataMissing));
    }
    if (holding.claimsTooMany) {
        qCWarning(AppLog::video).noquote() << QStringLiteral("sample tables claim too many samples: %1").arg(filePath);
        throw KadrelError::fileIOFailed(L10nRuntime::text(L10nKeys::Reason::videoIndexTooLarge));
    }
    if (holding.cutShort()) {
        qCWarning(AppLog::video).noquote()
            << QStringLiteral("file shorter than its index: %1 (%2 bytes, index reaches %3)")
                   .arg(filePath)
                   .arg(holding.fileSize)
                   .arg(holding.dataEnd);
        info.indexedDataEnd = holding.dataEnd;
    }
}

// Gives 0 for a directory or device. The file can vanish between the earlier existence check and
// this call, so ENOENT is reported as a missing source here too; other failures carry the system's
// own error text.
qint64 fileSizeOf(const QString &filePath)
{
    struct stat attributes;
    std::memset(&attributes, 0, sizeof attributes);
    if (::stat(QFile::encodeName(filePath).constData(), &attributes) != 0) {
        if (errno == ENOENT)
            throw KadrelError::sourceMissing(filePath);
        throw KadrelError::fileIOFailed(fileSystemErrorText(errno));
    }
    return S_ISREG(attributes.st_mode) ? qint64(attributes.st_size) : 0;
}

// Argument lists are built outside the coroutines: string literals in a
// coroutine body trip a GCC 12 code-generation bug. The first packet in file
// order (one packet read) tells where the player starts a Matroska clock.
QStringList videoInfoArguments(const QString &filePath)
{
    // "stream" without a field list asks for all stream fields, while side data and packets are
    // narrowed to the single field decodeProbeOutput reads from each.
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-print_format"),
            QStringLiteral("json"),
            QStringLiteral("-show_format"),
            QStringLiteral("-show_entries"),
            QStringLiteral("stream:stream_side_data=rotation:packet=pts_time"),
            QStringLiteral("-read_intervals"),
            QStringLiteral("%+#1"),
            filePath};
}

// The answer nests the tag under format and tags, the same place as in a full report, so
// creationTimeFromReport can read both.
QStringList creationTimeArguments(const QString &filePath)
{
    return {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
            QStringLiteral("-show_entries"), QStringLiteral("format_tags=creation_time"), QStringLiteral("-of"),
            QStringLiteral("json"), filePath};
}

QStringList audioCodecArguments(const QString &filePath)
{
    return {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("a:0"),
            QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name"), QStringLiteral("-of"),
            QStringLiteral("json"), filePath};
}

// The creation time when ffprobe gives none that can be read.
QDateTime modificationTimeOrNow(const QString &filePath)
{
    const QFileInfo info(filePath);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    // Both branches give UTC, matching what parseRFC3339 returns. An absent file has no valid time
    // and yields the current moment.
    return modified.isValid() ? modified.toUTC() : QDateTime::currentDateTimeUtc();
}

void logCreationTimeFallback(const QString &reason)
{
    qCWarning(AppLog::ffprobe).noquote() << "解析 creation_time 失败，回退到文件修改时间:" << reason;
}

// "format"/"tags"/"creation_time" of ffprobe's JSON when it is an RFC 3339 time
// with fractional seconds; otherwise the file's modification time, else now.
QDateTime creationTimeFromReport(const QByteArray &output, const QString &filePath)
{
    std::optional<QString> creationTime;
    try {
        const Json root = JsonInput::parse(output);
        if (!root.is_object())
            throw DecodeError("/: expected an object");
        if (const Json *format = optObject(root, "format", ""))
            if (const Json *tags = optObject(*format, "tags", "/format"))
                creationTime = optText(*tags, "creation_time", "/format/tags");
    } catch (const std::exception &error) {
        // Reached when the JSON is broken or has a wrong type. A tag that is absent or not in the
        // expected form is no error and falls back below without a log entry.
        logCreationTimeFallback(QString::fromUtf8(error.what()));
        return modificationTimeOrNow(filePath);
    }
    if (creationTime) {
        if (const auto date = VideoService::parseRFC3339(*creationTime))
            return *date;
    }
    return modificationTimeOrNow(filePath);
}

} // namespace

VideoService::VideoService(ToolLocator toolLocator) : VideoService(std::move(toolLocator), Options{}) {}

// m_frames is built from the member because the parameter has already been moved from. Members are
// initialised in the order the class declares them, so m_toolLocator must be declared ahead of
// m_frames.
VideoService::VideoService(ToolLocator toolLocator, Options options)
    : m_toolLocator(std::move(toolLocator)), m_options(options), m_frames(m_toolLocator)
{
}

// Shared by all the queries here, so the time limit and the kind of error for a failed probe are
// set in one place. It hands back the task of FFprobeCall without awaiting it; the caller does
// that.
QCoro::Task<QByteArray> VideoService::runFFprobe(QStringList arguments, CancellationToken token)
{
    return FFprobeCall::standardOutput(
        m_toolLocator,
        {std::move(arguments), m_options.probeTimeout, L10nKeys::Reason::ffprobeExitCode, &KadrelError::ffprobeFailed},
        std::move(token));
}

// Path and token are taken by value because a coroutine outlives the call that starts it, and a
// reference could dangle after the first suspension. The steps run from cheap to costly:
// existence, probe, decoding, codec check, then the file's own index.
QCoro::Task<VideoInfo> VideoService::videoInfo(QString path, CancellationToken token)
{
    auto waiting = m_queue.acquire(token);
    // turn is not read again, but it lives until the coroutine returns or throws, so it spans the
    // probe and the checks after it.
    auto turn = co_await std::move(waiting);
    const QString filePath = absolutePath(path);
    requireFile(filePath);
    auto probing = runFFprobe(videoInfoArguments(filePath), token);
    const QByteArray output = co_await std::move(probing);
    token.throwIfCancelled();
    VideoInfo info = parse(output, filePath, fileSizeOf(filePath));
    refuseUndecodableVideo(info);

    // ffprobe reads an index whose pictures and sound are gone without a
    // word; the player would show a black picture of the index's length.
    QFuture<std::optional<MovMediaData::Holding>> checking =
        QtConcurrent::run([filePath] { return MovMediaData::read(filePath); });
    const std::optional<MovMediaData::Holding> holding = co_await checking;
    token.throwIfCancelled();
    // No holding means there is nothing to judge by, and the file is accepted on ffprobe's word.
    if (holding)
        checkMediaData(filePath, *holding, info);
    co_return info;
}

// Builds a VideoInfo from finished ffprobe output. It does not open the file: the path supplies
// name and suffix only, and the size is passed in. Malformed JSON or a wrong type throws
// ffprobeParseFailed, while single values that cannot be read fall back to zero, empty or the
// default.
VideoInfo VideoService::parse(const QByteArray &data, const QString &filePath, qint64 fileSize)
{
    ProbeOutput probe;
    try {
        probe = decodeProbeOutput(data);
    } catch (const DecodeError &error) {
        throw KadrelError::ffprobeParseFailed(QString::fromStdString(error.what()));
    } catch (const Json::exception &error) {
        throw KadrelError::ffprobeParseFailed(QString::fromStdString(error.what()));
    }

    VideoInfo info;
    // The timeline starts at the container's first timestamp, where ffmpeg's
    // "-ss" counts from, and lasts until the last stream ends.
    const double firstTimestamp = finiteOrZero(readDouble(probe.formatStart));
    info.duration = timelineLength(probe, firstTimestamp);
    // For MP4/MOV the player's clock already shows the first timestamp when the timeline is at 0;
    // for other files it starts at 0, unless the Matroska case below replaces this.
    info.playerClockStart = playerCountsFromMovieZero(probe) ? firstTimestamp : 0;
    if (playerCountsFromFirstPacket(probe)) {
        if (const auto firstPacket = readDouble(probe.firstPacketTime); firstPacket && std::isfinite(*firstPacket)) {
            // With a container start of −0.007 and a first packet at 0, the player's clock reads
            // −0.007 at the timeline's start and the duration offset is 0.
            info.playerClockStart = firstTimestamp - *firstPacket;
            info.playerDurationOffset = *firstPacket;
        }
    }
    info.seeksWithoutIndex = seeksWithoutIndex(probe);
    const QFileInfo file(filePath);
    info.fileName = file.fileName();
    info.filePath = filePath;
    // Taken from the file name, so "clip.MOV" gives "mov" whatever container ffprobe found.
    info.format = file.suffix().toLower();
    info.fileSize = fileSize;

    if (const ProbeStream *video = primaryVideoStream(probe.streams)) {
        info.width = video->width ? truncatedToInt(*video->width) : 0;
        info.height = video->height ? truncatedToInt(*video->height) : 0;
        const auto avg = readFrameRate(video->avgFrameRate);
        const auto real = readFrameRate(video->rFrameRate);
        // The average rate is preferred and r_frame_rate is the substitute. If neither is positive
        // and finite, frameRate keeps its default.
        if (avg && *avg > 0 && std::isfinite(*avg))
            info.frameRate = *avg;
        else if (real && *real > 0 && std::isfinite(*real))
            info.frameRate = *real;
        info.codecName = video->codecName.value_or(QString());
        info.pixFmt = video->pixFmt.value_or(QString());
        info.colorSpace = video->colorSpace.value_or(QString());
        info.colorRange = video->colorRange.value_or(QString());
        info.profile = video->profile.value_or(QString());
        const auto rawBits = readInteger(video->bitsPerRawSample);
        // A reported depth is believed only between 1 and 64. Otherwise it is worked out from the
        // pixel format and profile, which must be set by this point.
        if (rawBits && *rawBits > 0 && *rawBits <= 64)
            info.bitDepth = int(*rawBits);
        else
            info.bitDepth = bitDepth(info.pixFmt, info.profile);
        for (const auto &rotation : video->sideDataRotations) {
            // The first side data entry with a rotation decides: a list of none and −90 gives 270.
            if (rotation) {
                info.rotation = normalisedRotation(*rotation);
                break;
            }
        }
    }

    for (const ProbeStream &stream : probe.streams) {
        if (stream.codecType != QStringLiteral("audio"))
            continue;
        info.audioCodecName = stream.codecName.value_or(QString());
        const auto bitRate = readDouble(stream.bitRate);
        // The upper limit keeps the result inside int: just under 2.0e12 bit/s is about 2.0e9
        // kbit/s, below the maximum of 2147483647. A rate of 127999 rounds to 128.
        if (bitRate && *bitRate > 0 && *bitRate < 2.0e12)
            info.audioBitrateKbps = int(std::lround(*bitRate / 1000.0));
        const double start = finiteOrZero(readDouble(stream.startTime)) - firstTimestamp;
        // The sound's start is counted from the timeline's zero: a stream at 1.5 in a file
        // beginning at 1.4 starts at 0.1. Sound that begins earlier is held at 0.
        info.audioStartTime = start > 0 ? start : 0;
        const auto duration = readDouble(stream.duration);
        info.audioDuration = duration && std::isfinite(*duration) ? *duration : 0;
        // Only the first audio stream is described in these fields; the rest appear in
        // info.streams.
        break;
    }
    // Two finite times can still add up to infinity, so the length is tested once more at the end.
    if (!std::isfinite(info.duration))
        info.duration = 0;
    info.streams = sourceStreams(probe.streams);
    return info;
}

// The pixel format is asked first, as it describes the samples themselves; the codec profile is
// consulted only when the format yields no depth.
int VideoService::bitDepth(const QString &pixelFormat, const QString &profile)
{
    const auto family = SourcePixelFormat::parseFamily(SourcePixelFormat::normalise(pixelFormat));
    if (family.bitDepth > 0)
        return family.bitDepth;
    return SourcePixelFormat::depthFromProfile(profile);
}

// Reads a timestamp with an obligatory fraction and zone and returns it in UTC, or none if any
// part is out of range. "2024-05-01T10:20:30.5+02:00" gives 08:20:30.500 UTC; the same text
// without ".5" is refused.
std::optional<QDateTime> VideoService::parseRFC3339(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})\.(\d+)([Zz]|[+-]\d{2}:\d{2})$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // Brings the fraction to exactly three digits for milliseconds: "5" becomes "500", and
    // "123456" is cut to "123" without rounding.
    const QString fraction = match.captured(7).left(3).leftJustified(3, QLatin1Char('0'));
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(),
                     fraction.toInt());
    // The pattern checks digits only, so 30 February or a second of 60 is caught here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QString zone = match.captured(8);
    int offsetSeconds = 0;
    if (zone.compare(QLatin1String("z"), Qt::CaseInsensitive) != 0) {
        const int hours = zone.mid(1, 2).toInt();
        const int minutes = zone.mid(4, 2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // Seconds east of UTC: "+02:00" gives 7200 and "-05:30" gives −19800.
        offsetSeconds = (hours * 3600 + minutes * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    QDateTime result(date, time, Qt::UTC);
    // Local time is UTC plus the offset, so the offset is taken away to get back to UTC.
    result = result.addSecs(-offsetSeconds);
    return result;
}

// A failed probe does not fail this query: the file's modification time is used, or the current
// time if the file is absent. For that reason existence is not checked first, unlike in videoInfo.
QCoro::Task<QDateTime> VideoService::videoCreationTime(QString path, CancellationToken token)
{
    auto waiting = m_queue.acquire(token);
    auto turn = co_await std::move(waiting);
    const QString filePath = absolutePath(path);
    QByteArray output;
    try {
        auto probing = runFFprobe(creationTimeArguments(filePath), token);
        output = co_await std::move(probing);
    } catch (const KadrelError &error) {
        logCreationTimeFallback(error.message());
        co_return modificationTimeOrNow(filePath);
    }
    // Stands outside the try block, so a cancellation noticed here reaches the caller instead of
    // turning into a fallback date.
    token.throwIfCancelled();
    co_return creationTimeFromReport(output, filePath);
}

// Gathers from one full report what the other queries probe for separately. Only the latest file
// is remembered, so alternating between two files probes each time. The checks for undecodable
// pictures and lost media data are not part of this query.
QCoro::Task<VideoService::SourceFacts> VideoService::sourceFacts(QString path, CancellationToken token)
{
    auto waiting = m_queue.acquire(token);
    auto turn = co_await std::move(waiting);
    const QString filePath = absolutePath(path);
    requireFile(filePath);
    // Taken before the probe: a change while it reads makes the next run probe again.
    const FileStamp stamp = FileStamp::of(filePath);
    // The comparison comes after waiting for the turn, so a caller queued behind a probe of the
    // same file can use its result.
    if (m_keptFacts && m_keptFacts->path == filePath && m_keptFacts->stamp == stamp) {
        // A copy: what co_return is given is moved from.
        SourceFacts kept = m_keptFacts->facts;
        co_return kept;
    }
    auto probing = runFFprobe(FFprobeCall::fullReportArguments(filePath), token);
    QByteArray output = co_await std::move(probing);
    token.throwIfCancelled();

    SourceFacts facts;
    facts.info = parse(output, filePath, fileSizeOf(filePath));
    // The first audio stream, as "-select_streams a:0" picks it.
    facts.audioCodec = facts.info.audioCodecName;
    facts.creationTime = creationTimeFromReport(output, filePath);
    // Moved only now, because parse and creationTimeFromReport above still read from output.
    facts.fullReport = std::move(output);
    // Without a stamp of an existing file there is nothing to tell a later change by, so the
    // result is not kept. facts is copied here and must still be whole, which is why this precedes
    // the co_return.
    if (stamp.exists)
        m_keptFacts = KeptFacts{filePath, stamp, facts};
    co_return facts;
}

// Gives the codec name of the first audio stream. An empty string covers a failed probe,
// unreadable JSON and a file without sound alike, so a caller cannot tell these apart.
QCoro::Task<QString> VideoService::audioCodec(QString path, CancellationToken token)
{
    auto waiting = m_queue.acquire(token);
    auto turn = co_await std::move(waiting);
    QByteArray output;
    try {
        auto probing = runFFprobe(audioCodecArguments(absolutePath(path)), token);
        output = co_await std::move(probing);
    } catch (const KadrelError &) {
        co_return QString();
    }
    // Between the two try blocks on purpose: their handlers would turn a cancellation noticed here
    // into an empty name.
    token.throwIfCancelled();
    try {
        const Json root = JsonInput::parse(output);
        if (!root.is_object())
            co_return QString();
        const Json *streams = optArray(root, "streams", "");
        // A file without sound gives an empty list, and indexing a constant Json array past its
        // end is undefined, so the size is tested first.
        if (!streams || streams->empty() || !(*streams)[0].is_object())
            co_return QString();
        co_return optText((*streams)[0], "codec_name", "/streams/0").value_or(QString());
    } catch (const std::exception &) {
        co_return QString();
    }
}

// Repeats the data directory's own name in the file name: a directory "/work/clip" gives
// "/work/clip/clip_proxy.mp4". The path is put together without checking that a proxy exists.
QString VideoService::proxyVideoPath(const QString &videoPath)
{
    const QString directory = ProjectRepository::dataDirectory(videoPath);
    return directory + QLatin1Char('/') + QFileInfo(directory).fileName() + QStringLiteral("_proxy.mp4");
}
