#pragma once

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

// The media player under the player store: one current item (a file) that can
// be replaced, transport, seeking on a 1/600000 s grid, volume, mute and the
// user's extra rotation. Implementations live on the interface thread and
// deliver every signal and every seek completion there.
class PlayerBackend : public QObject
{
    Q_OBJECT

public:
    // Ticks per second of every seek target.
    static constexpr qint64 timescale = 600000;

    enum class ItemStatus { unknown, readyToPlay, failed };

    // `exact`: land on the requested time (zero tolerance both ways).
    // `fast`: the nearest quickly reachable frame (unlimited tolerance), used
    // while scrubbing.
    enum class SeekTolerance { exact, fast };

    // Called once per seek, on the interface thread and never from inside
    // seek() itself, whether the seek finished (true) or was interrupted,
    // superseded or refused (false).
    using SeekCompletion = std::function<void(bool finished)>;

    using QObject::QObject;
    ~PlayerBackend() override = default;

    // Installs `path` as the current item, or removes the current item for
    // none. Returns the new item's number (0 for none); status reports carry
    // it so that reports of a replaced item can be told apart.
    virtual quint64 replaceCurrentItem(const std::optional<QString> &path) = 0;
    virtual quint64 currentItem() const = 0;

    virtual void play() = 0;
    virtual void pause() = 0;
    // Playback rate; takes effect at once while playing.
    virtual void setRate(float rate) = 0;
    virtual void setVolume(float volume) = 0; // 0...1
    virtual void setMuted(bool muted) = 0;
    // The user's rotation in degrees (0, 90, 180, 270), clockwise, on top of
    // the file's own rotation.
    virtual void setRotation(int degrees) = 0;

    // Seeks the current item to `ticks` / timescale seconds. A seek without a
    // current item completes with false. A completion may be null.
    virtual void seek(qint64 ticks, SeekTolerance tolerance, SeekCompletion completion) = 0;

    // Shows the frame after the one on screen by decoding just that frame,
    // rather than seeking back to a keyframe and decoding up to it, and stays
    // paused there. Only from a frame the player stands on: paused, nothing
    // sought or stepped to on its way, and a frame after it. Completion as
    // for a seek: true once the new frame is the position, false when a seek,
    // a play, a pause or another item came first, or no frame followed.
    // Returns false, having done nothing, when the player cannot step from
    // where it stands; an exact seek does the same, at more cost.
    virtual bool stepForward(SeekCompletion) { return false; }
    // Shows the frame before the one on screen: the last frame that starts
    // before it, wherever that is (a file may lack frames, as a stream copy's
    // end does). From where stepForward() may step; an exact seek from the
    // keyframe before, completed as a seek. Returns false, having done
    // nothing, when the player cannot step back from where it stands (the
    // first frame shown among them).
    virtual bool stepBackward(SeekCompletion) { return false; }

    // How far before its target an exact seek of the current item begins
    // decoding, when its file needs more than the player's own (a file
    // without an index that seeks land near the time in, keyframes that do
    // not decode alone). Until the next item.
    virtual void setSeekPreroll(double seconds) { Q_UNUSED(seconds); }

    // Position of the current item in seconds (NaN when unknown).
    virtual double currentTime() const = 0;

Q_SIGNALS:
    // Status of item `item`; `duration` (seconds, may be NaN or 0) with
    // readyToPlay, `error` (may be empty) with failed.
    void itemStatusChanged(quint64 item, PlayerBackend::ItemStatus status, double duration, const QString &error);
    // The picture size of item `item` as stored (before any turning) and the
    // file's own rotation in degrees, as soon as the player has read them;
    // it may come before readyToPlay.
    void pictureSizeKnown(quint64 item, QSize size, int rotation);
    // The position, about ten times a second while the current item plays,
    // and once after it stops, after each seek and after it opens; nothing
    // while it stands still.
    void periodicTime(double seconds);
    // The current item played to its end and holds its last picture; the
    // player no longer advances until it is sought back.
    void playedToEnd();
};
