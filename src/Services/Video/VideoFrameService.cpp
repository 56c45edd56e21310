#include "Services/Video/VideoFrameService.h"

#include "Foundation/AppLog.h"
#include "Foundation/CancellationError.h"
#include "Localization/L10nKeys/Reason.h"
#include "Models/KadrelError.h"
#include "Services/FFprobeCall.h"
#include "Services/Video/FrameIndexReader.h"
#include "Services/Video/MovVideoTrack.h"

#include <QFileInfo>
#include <QPromise>
#include <QtConcurrent>

#include <QCoroFuture>

namespace {

// Files whose frames are kept: the one open and those exported from lately.
constexpr qsizetype keptFiles = 4;
// A read of every packet of a file takes a second or so per gigabyte.
constexpr std::chrono::minutes scanTimeout{20};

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
            auto scanning = FFprobeCall::standardOutput(
                state->toolLocator,
                {FrameIndexReader::scanArguments(file), scanTimeout, L10nKeys::Reason::ffprobeExitCode, &scanFailed},
                state->alive);
            const QByteArray output = co_await std::move(scanning);
            const int video = FrameIndexReader::scannedVideoStream(info);
            const int audio = FrameIndexReader::scannedAudioStream(info);
            const bool withoutIndex = info.seeksWithoutIndex;
            // Where the first picture ffmpeg shows stands, found by decoding
            // the file's first packets: those that do not decode are listed,
            // but never shown.
            std::optional<double> firstShown;
            if (const qsizetype packets = FrameIndexReader::packetsToFirstPicture(output, video); packets > 0) {
                // A decode that fails leaves every packet listed, as before.
                try {
                    auto decoding = FFprobeCall::standardOutput(
                        state->toolLocator,
                        {FrameIndexReader::firstPicturesArguments(file, video, packets), std::chrono::minutes(2),
                         L10nKeys::Reason::ffprobeExitCode, &scanFailed},
                        state->alive);
                    firstShown = FrameIndexReader::firstPictureTime(co_await std::move(decoding));
                } catch (const KadrelError &error) {
                    logUnreadable(file, error);
                }
            }
            QFuture<std::optional<VideoFrameIndex>> parsing =
                QtConcurrent::run([output, video, audio, withoutIndex, firstShown] {
                    return FrameIndexReader::fromScan(output, video, audio, withoutIndex, firstShown);
                });
            const std::optional<VideoFrameIndex> index = co_await parsing;
            if (index)
                frames.index = std::make_shared<const VideoFrameIndex>(*index);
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
    if (!state->alive.isCancelled()) {
        if (state->kept.size() >= keptFiles && !state->kept.contains(file))
            state->kept.erase(state->kept.begin());
        state->kept.insert(file, State::Kept{stamp, frames});
    }
    token.throwIfCancelled();
    co_return frames;
}
