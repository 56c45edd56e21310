#pragma once

#include "Player/PlayerBackend.h"
#include "Services/Video/MovShownFrames.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

struct mpv_handle;
struct mpv_event;
class MpvPreloadHook;

// The player over libmpv's client API. mpv runs with keep-open=always (the last
// frame stays when playback reaches the end), idle (alive with no file) and
// paused; exact seeks use "absolute+exact" (hr-seek), scrub seeks
// "absolute+keyframes"; the user's rotation is mpv's video-rotate. Property
// changes and events wake the interface thread through mpv's wakeup callback;
// everything is handled there.
//
// The playhead is reported like a periodic time observer: ten times a second
// while the picture moves (with the pictures a surface shows, when it says so), once more when it stops, and once after every seek
// and every opened item. A paused player (or one held at the end) starts no
// timer, so it never wakes the interface thread.
//
// The C locale must be in effect for numbers (LC_NUMERIC "C") before one is
// created; main() and the test main set it after making the application.
class MpvPlayerBackend final : public PlayerBackend
{
    Q_OBJECT

public:
    struct Options {
        // "libmpv" for the render API (the player surface draws the frames);
        // "null" to decode without showing anything (tests, benchmarks).
        QString videoOutput = QStringLiteral("libmpv");
        // Empty: mpv's default audio output, or its null output on a machine
        // without any (see AudioOutputChoice); "null" for tests.
        QString audioOutput;
    };

    MpvPlayerBackend();
    explicit MpvPlayerBackend(Options options, QObject *parent = nullptr);
    ~MpvPlayerBackend() override;

    // False when libmpv could not be created; every item then fails.
    bool isValid() const { return m_mpv != nullptr; }
    // The core, for a render context of the surface; null when invalid.
    mpv_handle *handle() const { return m_mpv; }

    quint64 replaceCurrentItem(const std::optional<QString> &path) override;
    quint64 currentItem() const override { return m_item; }
    void play() override;
    void pause() override;
    void setRate(float rate) override;
    void setVolume(float volume) override;
    void setMuted(bool muted) override;
    void setRotation(int degrees) override;
    void seek(qint64 ticks, SeekTolerance tolerance, SeekCompletion completion) override;
    // mpv's "frame-step": it plays on until the next frame is out, then
    // pauses again. Done once the position moves past where it stood.
    bool stepForward(SeekCompletion completion) override;
    // mpv's "frame-back-step": an exact seek to the frame before the one shown.
    bool stepBackward(SeekCompletion completion) override;
    void setSeekPreroll(double seconds) override;
    double currentTime() const override { return m_position; }

    // Exact seeks sent to mpv so far (for diagnostics and benchmarks).
    int exactSeekCount() const { return m_exactSeekCount; }
    // The current item's file is open and its first frame decoded.
    bool isItemLoaded() const { return m_loaded; }
    // For a surface that turns the picture itself: mpv's software renderer
    // cannot turn frames (mpv hands it the rotation and it fails on quarter
    // turns). mpv then leaves every frame as stored, and pictureRotation() says
    // how far the surface turns it clockwise: the file's own rotation plus the
    // user's, in quarter turns.
    void setSurfaceTurnsPicture(bool turns);
    int pictureRotation() const { return m_surfaceTurnsPicture ? (m_fileRotation + m_userRotation) % 360 : 0; }

    // A surface tells the player when its render context exists. With the
    // "libmpv" video output mpv can only make a file's picture in a render
    // context: an item given before one exists is opened and read at once,
    // and held there (before any decoder starts) until it comes.
    void setRendererAttached(bool attached);
    bool isWaitingForRenderer() const { return m_item != 0 && m_needsRenderer && !m_rendererAttached; }

    // Starts opening `path` before anyone asked for it (at start-up, while the
    // window is still being built). A replaceCurrentItem() of the same file
    // that follows takes the item over, with the reports given before it.
    quint64 openAhead(const QString &path);

    // Whether a playhead report is due: the picture moves, or a last report
    // after a stop or a seek is still to come.
    bool isReportingTime() const { return m_timeTimer.isActive(); }
    // A surface puts a new picture on screen. While the picture moves, the
    // playhead report due is given now, so that the playhead, the time and the
    // picture change in one repaint; the timer then only stands in for
    // pictures that stop coming (a file without video, a stall).
    void reportTimeWithPicture();

Q_SIGNALS:
    // Sent before the core goes away: render contexts must be freed now.
    void aboutToShutDown();
    void pictureRotationChanged();
    // The picture starts anew (a file opened, a seek done): a surface draws
    // what mpv holds now, even if the update notice for it never came.
    void pictureRestarted();

private:
    struct PendingSeek {
        SeekCompletion completion;
        bool accepted = false; // mpv took the command
    };

    Q_INVOKABLE void drainEvents();
    void handleEvent(const mpv_event &event);
    void issueSeek(qint64 ticks, SeekTolerance tolerance, SeekCompletion completion);
    void failAllSeeks();
    // Ends the frame step on its way, if any. A step that something else
    // (a seek, play) overtakes is stopped first: mpv would otherwise count
    // that one's first frame as the step's and pause there.
    void endFrameStep(bool finished);
    void stopFrameStep();
    void completeLater(SeekCompletion completion, bool finished);
    void setFlag(const char *name, bool value);
    void setDouble(const char *name, double value);
    void setText(const char *name, const QString &value);
    void setOption(const char *name, const QString &value);
    void updatePictureRotation(int fileRotation, int userRotation);
    // What was read of the file of a playlist entry at mpv's "on_preloaded"
    // hook: the picture's size, reported once for the current item.
    void reportFileRead(qint64 entry);
    void repeatReports(quint64 item);
    // Hands the item's file to mpv; a refusal reports the item failed.
    void loadFile(quint64 item, const QByteArray &file);
    // Whether the position advances by itself: an item is open and mpv's core
    // is neither paused, held at the end, nor restarting after a seek.
    bool isAdvancing() const { return m_item != 0 && m_loaded && !m_coreIdle; }
    // Makes sure one report comes within a tick: the timer stops by itself
    // after that report unless the position is advancing.
    void reportTimeSoon();
    void onTimeTick();
    // Emits the playhead at m_position (when the item is loaded and it is known).
    void reportPosition();

    mpv_handle *m_mpv = nullptr;
    bool m_needsRenderer = false;
    bool m_rendererAttached = false;
    // Reads each file at mpv's "on_preloaded" hook, and holds it there while
    // no render context exists, on a thread of its own.
    std::unique_ptr<MpvPreloadHook> m_preload;
    // The item opened ahead and its file, until it is taken over or replaced.
    struct Ahead {
        quint64 item = 0;
        QByteArray file;
    };
    std::optional<Ahead> m_ahead;
    // The last picture size reported and the last failure, given again to
    // whoever takes over an item opened ahead.
    struct PictureReport {
        quint64 item = 0;
        QSize size;
        int rotation = 0;
    };
    PictureReport m_pictureReport;
    QPair<quint64, QString> m_failureReport;
    quint64 m_item = 0;
    quint64 m_nextItem = 0;
    // mpv's playlist entry of each of our items still loading or loaded.
    QHash<qint64, quint64> m_itemOfEntry;
    qint64 m_startedEntry = -1;
    quint64 m_itemAwaitingEntry = 0;
    bool m_loaded = false;
    double m_position = qQNaN();
    double m_duration = qQNaN();
    bool m_coreIdle = true;
    bool m_surfaceTurnsPicture = false;
    int m_userRotation = 0; // 0, 90, 180 or 270
    int m_fileRotation = 0; // of the current item, when the surface turns the picture

    // Seeks waiting for mpv's playback restart, by command id.
    QHash<quint64, PendingSeek> m_seeks;
    quint64 m_nextSeekId = 1;
    // A seek asked for before the item finished opening; sent when it has.
    struct DeferredSeek {
        qint64 ticks;
        SeekTolerance tolerance;
        SeekCompletion completion;
    };
    std::optional<DeferredSeek> m_deferredSeek;
    // The frame step on its way: its command, and the position it left.
    struct FrameStep {
        quint64 command = 0;
        double from = 0;
        SeekCompletion completion;
    };
    std::optional<FrameStep> m_frameStep;
    bool m_atEnd = false; // mpv holds the last frame
    // The frames the current item's file shows, when its edit list hides some.
    std::optional<MovShownFrames::Span> m_shown;
    int m_exactSeekCount = 0;

    QTimer m_timeTimer;
    QElapsedTimer m_sinceReport;
    // The question about the position whose answer is awaited (0: none).
    quint64 m_pendingTimeRead = 0;
    quint64 m_timeReadRequests = 0;
};
