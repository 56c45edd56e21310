#pragma once

#include "Foundation/CancellationToken.h"
#include "Models/VideoInfo.h"
#include "Models/VideoLoadFailure.h"
#include "Stores/VideoOpening.h"

#include <QCoroTask>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class PlayerBackend;
class ThumbnailService;

// Opening a video in the player store, step by step: the store is emptied of
// the old video, the player opens the file (or the proxy beside it) while
// ffprobe reads it, and the probe's answer either opens the video or leaves
// none open with the failure reported. What the player learns before the
// probe answers (its duration, the picture's size) is kept here and applied
// after it.
//
// A newer load supersedes one still probing: its probe is cancelled and its
// answer dropped; closing the video does the same and empties the store.
// Owned by the store; it reports through its host's setters.
class VideoLoadSequence : public QObject
{
public:
    // Probes a file; throws KadrelError (or CancellationError) on failure.
    using Probe = std::function<QCoro::Task<VideoInfo>(QString path, CancellationToken token)>;

    // The picture size and file rotation the player read while the probe
    // still ran: the stage takes the picture's shape from them, so the first
    // picture is drawn at its size rather than after the probe.
    struct PlayerPicture {
        QSize size;
        int rotation = 0;
    };

    // What a load reads and reports into (the player store).
    class Host
    {
    public:
        virtual bool isLoading() const = 0;
        virtual QString videoPath() const = 0;
        // The file the player plays (the video or its proxy); none with no video.
        virtual std::optional<QString> playbackPath() const = 0;
        virtual PlayerBackend &playerBackend() = 0;
        // Where the player's clock stands at the timeline's 0 (see VideoStore).
        virtual double playerClockStart() const = 0;
        // How far the player's duration reaches past the end on its clock.
        virtual double playerDurationOffset() const = 0;
        // The player item whose status the store observes; 0 with none.
        virtual void setItemInStore(quint64 item) = 0;
        // Null when the store has none.
        virtual ThumbnailService *thumbnailService() const = 0;
        // Every seek of the old video is retired and scrubbing ends.
        virtual void retireSeeks() = 0;
        // Opens `path` in the player as the item the store observes.
        virtual void installItem(const QString &path) = 0;
        virtual void applyVolume() = 0;
        virtual void syncThumbnailSource() = 0;
        virtual void calculateContainerSize() = 0;
        virtual void loadWaveform() = 0;
        virtual void clearWaveform() = 0;
        virtual void reportTimelineZoomed(bool zoomed) = 0;
        virtual void reportWaveformZoomed(bool zoomed) = 0;
        virtual void setVideoPath(const QString &v) = 0;
        virtual void setVideoInfo(const std::optional<VideoInfo> &v) = 0;
        virtual void setIsPlaying(bool v) = 0;
        virtual void setCurrentTime(double v) = 0;
        virtual void setDuration(double v) = 0;
        virtual void setRotation(int v) = 0;
        virtual void setIsLoading(bool v) = 0;
        virtual void setErrorMessage(const std::optional<QString> &v) = 0;
        virtual void setLoadFailure(const std::optional<VideoLoadFailure> &v) = 0;
        virtual void setProxyVideoPath(const std::optional<QString> &v) = 0;
        virtual void setIsUsingProxy(bool v) = 0;
        virtual void setContainerSize(double w, double h) = 0;
        virtual void setIsPortraitDisplay(bool v) = 0;

    protected:
        ~Host() = default;
    };

    VideoLoadSequence(Host &store, Probe probe);
    ~VideoLoadSequence() override;

    // Never throws.
    QCoro::Task<VideoLoadOutcome> load(QString path);
    // Drops a load still probing, so that it does not reopen a closed video.
    void cancel();
    // Closes the open video (or the one being loaded): nothing is open after.
    void close();

    // The player's item is ready with `itemDuration`.
    void playerReady(double itemDuration);
    // The player could not open its item; `error` may be empty.
    void playerFailed(const QString &error);
    // The player read the picture of the file still being probed.
    void playerPictureKnown(QSize size, int rotation);
    const std::optional<PlayerPicture> &playerPicture() const { return m_playerPicture; }
    void forgetPlayerPicture() { m_playerPicture.reset(); }

private:
    void prepare(const QString &path);
    void fail(const QString &path, const QString &failure);
    void open(const VideoInfo &info, const std::optional<QString> &proxy);

    Host &m_store;
    Probe m_probe;
    quint64 m_generation = 0; // newest load; older probes are dropped
    CancellationToken m_token; // cancels the probe of a superseded load
    // The player's own duration of an item that became ready while its probe
    // still ran; it replaces the probed one when the probe is done.
    double m_readyDuration = qQNaN();
    std::optional<PlayerPicture> m_playerPicture;
};
