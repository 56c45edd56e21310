#include "Services/Video/VideoFrameService.h"

#include "Foundation/AppLog.h"
#include "Foundation/CancellationError.h"
#include "Localization/L10nKeys/Reason.h"
#include "Models/KadrelError.h"
#include "Services/FFprobeCall.h"
#include "Services/Video/FrameIndexCache.h"
#include "Services/Video/FrameIndexReader.h"
#include "Services/Video/MovVideoTrack.h"

#include <QFileInfo>
#include <QPromise>
#include <QtConcurrent>

#include <QCoroFuture>

#include <algorithm>

namespace {

// Files whose frames are kept: the one open and those exported from lately.
constexpr qsizetype keptFiles = 4;
// A read of every packet of a file takes a second or so per gigabyte.
constexpr std::chrono::minutes scanTimeout{20};
// A read of a part of one: a few seconds of the file around a segment.
constexpr std::chrono::minutes partScanTimeout{2};
// How far before a segment the read of its part begins at first: two
// keyframes back in all but the rarest encodes (one at least every 10 s).
// A part that holds fewer is read again from farther back.
constexpr double partLead = 2 * VideoFrameIndex::unindexedSeekPreroll + 1;
constexpr double partLeadGrowth = 4;
// How far past a segment's end: the pictures decoded before the end and
// shown after it, the sound muxed ahead of the pictures, and the second
// past the end an output's index is sized for.
constexpr double partTail = 3;
// Segments read part by part at most; more of them are read whole.
constexpr qsizetype mostParts = 16;

VideoFrameService::Frames fromIndex(const QString &path, double firstTimestamp)
{
    VideoFrameService::Frames frames;
    std::optional<FrameIndexReader::MovieFrames> movie = FrameIndexReader::fromMovieFile(path, firstTimestamp);
    if (!movie)
        return frames;
    frames.index = std::make_shared<const VideoFrameIndex>(std::move(movie->index));
    frames.track = std::make_shared<const MovVideoTrack>(std::move(movie->track));
    return frames;
}

KadrelError scanFailed(const QString &reason)
{
    return KadrelError::ffprobeFailed(reason);
}

FrameIndexCache::Key cacheKey(const FileStamp &stamp, const VideoInfo &info)
{
    return {stamp, FrameIndexReader::scannedVideoStream(info), FrameIndexReader::scannedAudioStream(info),
            info.seeksWithoutIndex};
}

// Matroska (by its index) and MPEG-TS (by its timestamps) seek to a time
// wherever it lies in the file, as ffmpeg's own seeks in an export do:
// the part of one around a segment is read as the whole file reads it.
bool readsInParts(const VideoInfo &info, const QList<VideoFrameService::Span> &spans)
{
    static const QStringList formats{QStringLiteral("mkv"), QStringLiteral("webm"), QStringLiteral("mk3d"),
                                     QStringLiteral("ts"),  QStringLiteral("m2ts"), QStringLiteral("mts"),
                                     QStringLiteral("m2t"), QStringLiteral("trp"),  QStringLiteral("tp")};
    if (spans.isEmpty() || spans.size() > mostParts || !formats.contains(info.format.toLower()))
        return false;
    // Parts that together reach over half the file are read as fast whole.
    double read = 0;
    for (const VideoFrameService::Span &span : spans)
        read += std::max(0.0, span.end - span.start) + partLead + partTail;
    return info.duration <= 0 || read < info.duration / 2;
}

void logNotKept(const QString &file)
{
    qCWarning(AppLog::video).noquote() << "frame index not kept beside:" << QFileInfo(file).fileName();
}

// Logged outside the coroutine: string literals in a coroutine body trip a
// GCC 12 code-generation bug.
void logUnreadable(const QString &file, const KadrelError &error)
{
    qCWarning(AppLog::video).noquote() << "frames unreadable:" << QFileInfo(file).fileName() << error.message();
}

} // namespace

VideoFrameService::VideoFrameService(ToolLocator toolLocator)
    : m_state(std::make_shared<State>(std::move(toolLocator)))
{
}

VideoFrameService::~VideoFrameService()
{
    m_state->alive.cancel();
}

QCoro::Task<VideoFrameService::Frames> VideoFrameService::frames(QString path, VideoInfo info,
                                                                  CancellationToken token)
{
    // Held by this read to its end: the service may go meanwhile.
    const std::shared_ptr<State> state = m_state;
    const QString file = QFileInfo(path).absoluteFilePath();
    const FileStamp stamp = FileStamp::of(file);
    if (const auto kept = state->kept.constFind(file); kept != state->kept.cend() && kept->stamp == stamp)
        co_return kept->frames;
    if (const auto running = state->running.constFind(file);
        running != state->running.cend() && running->stamp == stamp) {
        QFuture<Frames> done = running->done;
        Frames frames = co_await done;
        token.throwIfCancelled();
        co_return frames;
    }

    // The read goes on when the one who asked first gives up: whoever asks
    // next is answered by it.
    QPromise<Frames> promise;
    promise.start();
    state->running.insert(file, State::Running{stamp, promise.future()});
    Frames frames;
    try {
        if (QFileInfo(file).isFile()) {
            // An MP4/MOV's first timestamp is where the player's clock stands at the timeline's 0.
            const double firstTimestamp = info.playerClockStart;
            QFuture<Frames> reading = QtConcurrent::run([file, firstTimestamp] { return fromIndex(file, firstTimestamp); });
            frames = co_await reading;
        }
        if (!frames.index) {
            const FrameIndexCache::Key key = cacheKey(stamp, info);
            QFuture<std::optional<VideoFrameIndex>> recalling =
                QtConcurrent::run([file, key] { return FrameIndexCache::read(file, key); });
            std::optional<VideoFrameIndex> index = co_await recalling;
            if (!index) {
                auto scanning = scanned(state, file, info, std::nullopt, state->alive);
                index = co_await std::move(scanning);
                // Kept for the file as it stood before the read and still
                // stands after it: one still being written is read again.
                if (index && FileStamp::of(file) == stamp) {
                    const VideoFrameIndex found = *index;
                    QFuture<bool> keeping =
                        QtConcurrent::run([file, key, found] { return FrameIndexCache::write(file, key, found); });
                    if (!co_await keeping)
                        logNotKept(file);
                }
            }
            if (index)
                frames.index = std::make_shared<const VideoFrameIndex>(std::move(*index));
        }
    } catch (const KadrelError &error) {
        logUnreadable(file, error);
    } catch (const CancellationError &) {
    }
    promise.addResult(frames);
    promise.finish();
    if (const auto running = state->running.constFind(file);
        running != state->running.cend() && running->stamp == stamp)
        state->running.remove(file);
    keep(*state, file, stamp, frames);
    token.throwIfCancelled();
    co_return frames;
}

QCoro::Task<VideoFrameService::Frames> VideoFrameService::framesAround(QString path, VideoInfo info,
                                                                        QList<Span> spans, CancellationToken token)
{
    const std::shared_ptr<State> state = m_state;
    const QString file = QFileInfo(path).absoluteFilePath();
    const FileStamp stamp = FileStamp::of(file);
    if (const auto kept = state->kept.constFind(file); kept != state->kept.cend() && kept->stamp == stamp)
        co_return kept->frames;
    bool whole = !readsInParts(info, spans) || !QFileInfo(file).isFile();
    Frames frames;
    if (!whole) {
        const FrameIndexCache::Key key = cacheKey(stamp, info);
        QFuture<std::optional<VideoFrameIndex>> recalling =
            QtConcurrent::run([file, key] { return FrameIndexCache::read(file, key); });
        std::optional<VideoFrameIndex> recalled = co_await recalling;
        token.throwIfCancelled();
        if (recalled) {
            frames.index = std::make_shared<const VideoFrameIndex>(std::move(*recalled));
            keep(*state, file, stamp, frames);
            co_return frames;
        }
        std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.start < b.start; });
        QList<VideoFrameIndex> parts;
        try {
            auto asking = FFprobeCall::standardOutput(
                state->toolLocator,
                {FrameIndexReader::firstTimestampArguments(file), partScanTimeout, L10nKeys::Reason::ffprobeExitCode,
                 &scanFailed},
                token);
            const double firstTimestamp = FrameIndexReader::firstTimestamp(co_await std::move(asking));
            for (const Span &span : spans) {
                for (double lead = partLead;; lead *= partLeadGrowth) {
                    const double from = std::max(0.0, span.start - lead);
                    auto reading =
                        scanned(state, file, info, Part{from, span.end + partTail, firstTimestamp}, token);
                    const std::optional<VideoFrameIndex> part = co_await std::move(reading);
                    const bool serves = part
                        && FrameIndexReader::partServes(*part, from, span.start, span.end, info.duration);
                    if (serves)
                        parts.append(*part);
                    if (!part || serves)
                        break;
                }
                // Past a jump back nothing more is on the timeline.
                if (!parts.isEmpty() && parts.last().jump())
                    break;
            }
            if (std::optional<VideoFrameIndex> index = FrameIndexReader::joined(parts))
                frames.index = std::make_shared<const VideoFrameIndex>(std::move(*index));
        } catch (const KadrelError &error) {
            logUnreadable(file, error);
        }
        whole = !frames.index;
    }
    if (whole) {
        auto reading = this->frames(path, std::move(info), token);
        frames = co_await std::move(reading);
    }
    co_return frames;
}

QCoro::Task<std::optional<VideoFrameIndex>> VideoFrameService::scanned(std::shared_ptr<State> state, QString file,
                                                                       VideoInfo info, std::optional<Part> part,
                                                                       CancellationToken token)
{
    const QStringList arguments =
        part ? FrameIndexReader::partScanArguments(file, part->start, part->end, part->firstTimestamp)
             : FrameIndexReader::scanArguments(file);
    const std::chrono::milliseconds timeout = part ? partScanTimeout : scanTimeout;
    auto scanning = FFprobeCall::standardOutput(
        state->toolLocator, {arguments, timeout, L10nKeys::Reason::ffprobeExitCode, &scanFailed}, token);
    const QByteArray output = co_await std::move(scanning);
    const int video = FrameIndexReader::scannedVideoStream(info);
    const int audio = FrameIndexReader::scannedAudioStream(info);
    const bool withoutIndex = info.seeksWithoutIndex;
    // Where the first picture ffmpeg shows stands, found by decoding the
    // file's first packets: those that do not decode are listed, but never
    // shown. A part that begins later shows what it lists.
    std::optional<double> firstShown;
    const qsizetype packets =
        !part || part->start <= 0 ? FrameIndexReader::packetsToFirstPicture(output, video) : 0;
    if (packets > 0) {
        // A decode that fails leaves every packet listed, as before.
        try {
            auto decoding = FFprobeCall::standardOutput(
                state->toolLocator,
                {FrameIndexReader::firstPicturesArguments(file, video, packets), std::chrono::minutes(2),
                 L10nKeys::Reason::ffprobeExitCode, &scanFailed},
                token);
            firstShown = FrameIndexReader::firstPictureTime(co_await std::move(decoding));
        } catch (const KadrelError &error) {
            logUnreadable(file, error);
        }
    }
    QFuture<std::optional<VideoFrameIndex>> parsing = QtConcurrent::run([output, video, audio, withoutIndex, firstShown] {
        return FrameIndexReader::fromScan(output, video, audio, withoutIndex, firstShown);
    });
    co_return co_await parsing;
}

void VideoFrameService::keep(State &state, const QString &file, const FileStamp &stamp, const Frames &frames)
{
    if (state.alive.isCancelled())
        return;
    if (state.kept.size() >= keptFiles && !state.kept.contains(file))
        state.kept.erase(state.kept.begin());
    state.kept.insert(file, State::Kept{stamp, frames});
}
