#pragma once

#include "Player/PlayerBackend.h"
#include "Stores/SaveDelayTimer.h"

#include <QObject>
#include <QtGlobal>

#include <chrono>
#include <memory>
#include <optional>

class VideoStore;

// The three kinds of seek of the player store: the exact seek (a jump), the
// step seek (frame and arrow keys, where only the newest target of a quick
// run is sought once the one in flight lands) and scrubbing (fast seeks while
// dragging, made exact once the drag rests or ends); and the frame step
// forward, which from a frame on screen decodes only the next one.
//
// Every seek retires the completions of the ones before it, so a late answer
// from the player never moves the playhead back.
//
// Owned by the player store, on the interface thread. It keeps the scrubbing
// state and the count of exact seeks, each with a change signal that fires
// only on a real change (the store hands them on to the views), and moves the
// store's playhead and player.
class VideoSeeking : public QObject
{
    Q_OBJECT

public:
    // How long a scrub rests before it is made exact.
    static constexpr std::chrono::milliseconds scrubFinalizeDelay{250};

    // `scrubTimer`: the restartable delay after which a resting scrub is made
    // exact; null: a real timer.
    VideoSeeking(VideoStore &store, std::unique_ptr<SaveDelayTimer> scrubTimer);

    bool isScrubbing() const { return m_isScrubbing; }
    // Counts the exact seeks; wraps round to 0.
    qint64 seekSequence() const { return m_seekSequence; }

    // A seek is on its way to the player; the player's periodic time is not
    // the playhead until it lands.
    bool isSeekInFlight() const { return m_isSeekInFlight; }

    void seekTo(double seconds);
    // One press of the next-frame key: the playhead moves `frame` seconds on
    // at once. Where the player shows the frame at the playhead it steps to
    // the next frame without seeking; presses that come while it does follow
    // one by one, and a longer run is sought to at once. Anywhere else, an
    // exact seek.
    void stepForward(double frame);
    // One press of the previous-frame key: the playhead moves `frame`
    // seconds back at once. Once the video's frames are known, an exact seek
    // to the frame before. Until then, where the player shows the frame at
    // the playhead it steps to the frame before, the one it would have shown
    // there (a file may lack a frame just before, as a stream copy's end
    // does); anywhere else, an exact seek.
    void stepBackward(double frame);
    void stepSeek(double seconds);
    void scrub(double seconds);
    void finalizeScrubbing();
    void endScrubbing();
    void cancelScrubFinalize();
    // Another video opens: every seek of the old one is retired and scrubbing ends.
    void retireAll();

Q_SIGNALS:
    void isScrubbingChanged();
    void seekSequenceChanged();

private:
    bool canSeek() const;
    void startPendingStepSeek();
    void scheduleScrubFinalize();
    // The player stands still on the frame at the playhead.
    bool standsOnPlayhead() const;
    // Once steps are done: the player shows the frame at the playhead (true
    // too when that cannot be told).
    bool showsFrameAtPlayhead() const;
    // A step from `from` that goes nowhere: the player stands on the first
    // or last frame already.
    bool atEdge(double from, double target) const;
    bool startFrameStep(bool forward = true);
    void onFrameStepDone(bool finished);
    void dropFrameSteps();
    void setIsScrubbing(bool v);
    // Counts one more exact seek.
    void advanceSeekSequence();

    VideoStore &m_store;
    std::unique_ptr<SaveDelayTimer> m_scrubTimer;
    // Held only by the seeking: a completion that outlives it changes nothing.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
    quint64 m_scrubGeneration = 0;
    bool m_isSeekInFlight = false;
    std::optional<double> m_pendingStepSeekTarget;
    bool m_isStepSeekInFlight = false;
    bool m_isFrameStepInFlight = false;
    // Presses of the next-frame key waiting for the frame step on its way.
    int m_queuedFrameSteps = 0;
    bool m_isScrubbing = false;
    qint64 m_seekSequence = 0;
};
