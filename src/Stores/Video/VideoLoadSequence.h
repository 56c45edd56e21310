#pragma once

#include "Foundation/CancellationToken.h"
#include "Models/Video/VideoInfo.h"
#include "Models/Video/VideoLoadFailure.h"
#include "Stores/Video/VideoOpening.h"

#include <QCoroTask>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class VideoStore;

// Opening a video in the player store, step by step: the store is emptied of
// the old video, the player opens the file (or the proxy beside it) while
// ffprobe reads it, and the probe's answer either opens the video or leaves
// none open with the failure reported. What the player learns before the
// probe answers (its duration, the picture's size) is kept here and applied
// after it.
//
// A newer load supersedes one still probing: its probe is cancelled and its
// answer dropped; closing the video does the same and empties the store.
//
// Owned by the player store, on the interface thread. It keeps whether a load
// is running, the player's error and the last failed load, each with a change
// signal that fires only on a real change (the store hands them on to the
// views), and fills the store's other fields.
class VideoLoadSequence : public QObject
{
    Q_OBJECT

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

    VideoLoadSequence(VideoStore &store, Probe probe);
    ~VideoLoadSequence() override;

    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    // The last file that could not be opened, until the user has been told.
    const std::optional<VideoLoadFailure> &loadFailure() const { return m_loadFailure; }
    void dismissLoadFailure() { setLoadFailure(std::nullopt); }
    // Reports a path that is no video as a load failure; what is open stays.
    void refuse(const QString &path, const QString &reason);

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

Q_SIGNALS:
    void isLoadingChanged();
    void errorMessageChanged();
    void loadFailureChanged();

private:
    void prepare(const QString &path);
    void fail(const QString &path, const QString &failure);
    void open(const VideoInfo &info, const std::optional<QString> &proxy);
    void setIsLoading(bool v);
    void setErrorMessage(const std::optional<QString> &v);
    void setLoadFailure(const std::optional<VideoLoadFailure> &v);

    VideoStore &m_store;
    Probe m_probe;
    quint64 m_generation = 0; // newest load; older probes are dropped
    CancellationToken m_token; // cancels the probe of a superseded load
    // The player's own duration of an item that became ready while its probe
    // still ran; it replaces the probed one when the probe is done.
    double m_readyDuration = qQNaN();
    std::optional<PlayerPicture> m_playerPicture;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    std::optional<VideoLoadFailure> m_loadFailure;
};
