#include "Stores/Video/VideoSeeking.h"

#include "Stores/QtSaveDelayTimer.h"
#include "Stores/Video/VideoStore.h"

#include <cmath>
#include <limits>

namespace {

// How far the player's position may be from the playhead for both to be on
// the same frame: far less than a frame at any frame rate, far more than the
// rounding of a time on its way through the player.
constexpr double samePosition = 1e-4;

// The player, at `shown`, is on the frame at the playhead.
bool onPlayhead(double shown, double playhead)
{
    return std::isfinite(shown) && std::abs(shown - playhead) < samePosition;
}

// Presses of the next-frame key that may wait for the frame step on its way.
// Each step shows its frame at the frame's own pace; a longer run (a held
// key) goes to its end with one exact seek, so the picture never falls far
// behind the playhead.
constexpr int maxQueuedFrameSteps = 3;

} // namespace

VideoSeeking::VideoSeeking(VideoStore &store, std::unique_ptr<SaveDelayTimer> scrubTimer)
    : m_store(store), m_scrubTimer(scrubTimer ? std::move(scrubTimer) : std::make_unique<QtSaveDelayTimer>())
{
}

bool VideoSeeking::canSeek() const
{
    // With no video (or nothing known of its length) there is nowhere to go.
    return m_store.itemInStore() != 0 && m_store.duration() > 0;
}

void VideoSeeking::seekTo(double seconds)
{
    if (!canSeek())
        return;
    const double t = m_store.clampTime(seconds);
    const quint64 g = ++m_scrubGeneration;
    m_isSeekInFlight = true;
    m_pendingStepSeekTarget.reset();
    m_isStepSeekInFlight = false;
    dropFrameSteps();
    cancelScrubFinalize();

    std::weak_ptr<char> alive = m_alive;
    m_store.seekPlayer(t, PlayerBackend::SeekTolerance::exact, [this, alive, g](bool) {
        if (alive.expired() || m_scrubGeneration != g)
            return;
        m_isSeekInFlight = false;
        setIsScrubbing(false);
    });

    m_store.setCurrentTime(t);
    advanceSeekSequence();
}

void VideoSeeking::stepForward(double frame)
{
    if (!canSeek())
        return;
    const double from = m_store.currentTime();
    const double target = m_store.stepTarget(from, frame, true);
    if (atEdge(from, target))
        return;
    if (m_isFrameStepInFlight && m_queuedFrameSteps < maxQueuedFrameSteps) {
        // Follows the step on its way; the playhead, and a cut made now, are
        // already where it leads.
        ++m_queuedFrameSteps;
        m_store.setCurrentTime(target);
        advanceSeekSequence();
        return;
    }
    if (!m_isFrameStepInFlight && target > from && standsOnPlayhead() && startFrameStep()) {
        m_store.setCurrentTime(target);
        advanceSeekSequence();
        return;
    }
    seekTo(target);
}

void VideoSeeking::stepBackward(double frame)
{
    if (!canSeek())
        return;
    const double from = m_store.currentTime();
    const double target = m_store.stepTarget(from, frame, false);
    if (atEdge(from, target))
        return;
    // With the frames' own times known the target is the frame before, and
    // an exact seek lands on it for less than mpv's own step back: on its
    // way from the keyframe it skips decoding the frames no other frame leans
    // on, where "frame-back-step" decodes every one of them.
    if (m_store.frameIndex()) {
        seekTo(target);
        return;
    }
    if (!m_isFrameStepInFlight && target < from && standsOnPlayhead() && startFrameStep(false)) {
        m_store.setCurrentTime(target);
        advanceSeekSequence();
        return;
    }
    seekTo(target);
}

bool VideoSeeking::atEdge(double from, double target) const
{
    // On the first or last frame shown, nothing lies beyond: the player is
    // not sought again onto the frame it shows (that would only stand in the
    // way of the next press, and redraw the same picture).
    return target == from && !m_isFrameStepInFlight && standsOnPlayhead();
}

bool VideoSeeking::standsOnPlayhead() const
{
    if (m_isSeekInFlight || m_isScrubbing || m_store.isPlaying())
        return false;
    return onPlayhead(m_store.playerPosition(), m_store.currentTime());
}

bool VideoSeeking::showsFrameAtPlayhead() const
{
    // Only the frames' own times say which frame the player shows; without
    // them its position is the playhead's best word.
    if (!m_store.frameIndex())
        return true;
    const double shown = m_store.playerPosition();
    return !std::isfinite(shown) || onPlayhead(shown, m_store.currentTime());
}

bool VideoSeeking::startFrameStep(bool forward)
{
    const quint64 g = ++m_scrubGeneration;
    std::weak_ptr<char> alive = m_alive;
    const bool started = m_store.stepPlayer(forward, [this, alive, g](bool finished) {
        if (!alive.expired() && m_scrubGeneration == g)
            onFrameStepDone(finished);
    });
    m_isFrameStepInFlight = started;
    m_isSeekInFlight = started;
    return started;
}

void VideoSeeking::onFrameStepDone(bool finished)
{
    m_isFrameStepInFlight = false;
    if (finished && m_queuedFrameSteps == 0) {
        m_isSeekInFlight = false;
        // A step can be reported done without having shown its frame (the
        // player moved for another reason meanwhile): it then stands a frame
        // or more short of the playhead, and, paused, says nothing more.
        if (!showsFrameAtPlayhead())
            seekTo(m_store.currentTime());
        return;
    }
    if (finished && m_queuedFrameSteps > 0) {
        --m_queuedFrameSteps;
        if (startFrameStep())
            return;
    }
    // The player could not step (interrupted, or no frame followed): the
    // playhead is reached by an exact seek, as any other jump.
    seekTo(m_store.currentTime());
}

void VideoSeeking::dropFrameSteps()
{
    m_isFrameStepInFlight = false;
    m_queuedFrameSteps = 0;
}

void VideoSeeking::stepSeek(double seconds)
{
    if (!canSeek())
        return;
    const double t = m_store.clampTime(seconds);
    cancelScrubFinalize();
    setIsScrubbing(false);
    if (m_isFrameStepInFlight) {
        // The frame step's completion is retired; the step seek takes over.
        ++m_scrubGeneration;
        dropFrameSteps();
        m_isSeekInFlight = false;
    }
    m_pendingStepSeekTarget = t;
    m_store.setCurrentTime(t);
    if (!m_isStepSeekInFlight)
        startPendingStepSeek();
}

void VideoSeeking::startPendingStepSeek()
{
    if (!m_pendingStepSeekTarget) {
        m_isStepSeekInFlight = false;
        m_isSeekInFlight = false;
        return;
    }
    const double target = *m_pendingStepSeekTarget;
    m_pendingStepSeekTarget.reset();
    m_isStepSeekInFlight = true;
    m_isSeekInFlight = true;
    const quint64 g = ++m_scrubGeneration;

    std::weak_ptr<char> alive = m_alive;
    m_store.seekPlayer(target, PlayerBackend::SeekTolerance::exact, [this, alive, g](bool) {
        if (alive.expired() || m_scrubGeneration != g)
            return;
        m_isStepSeekInFlight = false;
        if (m_pendingStepSeekTarget)
            startPendingStepSeek();
        else
            m_isSeekInFlight = false;
    });
}

void VideoSeeking::scrub(double seconds)
{
    if (!canSeek())
        return;
    m_pendingStepSeekTarget.reset();
    m_isStepSeekInFlight = false;
    dropFrameSteps();
    ++m_scrubGeneration;
    const double t = m_store.clampTime(seconds);
    setIsScrubbing(true);
    m_store.seekPlayer(t, PlayerBackend::SeekTolerance::fast, nullptr);
    m_store.setCurrentTime(t);
    scheduleScrubFinalize();
}

void VideoSeeking::scheduleScrubFinalize()
{
    m_scrubTimer->start(scrubFinalizeDelay, [this] { finalizeScrubbing(); });
}

void VideoSeeking::cancelScrubFinalize()
{
    m_scrubTimer->stop();
}

void VideoSeeking::finalizeScrubbing()
{
    if (!m_isScrubbing)
        return;
    cancelScrubFinalize();
    m_pendingStepSeekTarget.reset();
    m_isStepSeekInFlight = false;
    dropFrameSteps();
    const quint64 g = ++m_scrubGeneration;

    std::weak_ptr<char> alive = m_alive;
    m_store.seekPlayer(m_store.clampTime(m_store.currentTime()), PlayerBackend::SeekTolerance::exact,
                       [this, alive, g](bool) {
                           if (alive.expired() || m_scrubGeneration != g)
                               return;
                           setIsScrubbing(false);
                           m_isSeekInFlight = false;
                       });
}

void VideoSeeking::endScrubbing()
{
    cancelScrubFinalize();
    finalizeScrubbing();
}

void VideoSeeking::retireAll()
{
    cancelScrubFinalize();
    setIsScrubbing(false);
    ++m_scrubGeneration; // completions of the old video's seeks are retired
    m_isSeekInFlight = false;
    m_pendingStepSeekTarget.reset();
    m_isStepSeekInFlight = false;
    dropFrameSteps();
}

void VideoSeeking::setIsScrubbing(bool v)
{
    if (m_isScrubbing == v)
        return;
    m_isScrubbing = v;
    Q_EMIT isScrubbingChanged();
}

void VideoSeeking::advanceSeekSequence()
{
    m_seekSequence = m_seekSequence == std::numeric_limits<qint64>::max() ? 0 : m_seekSequence + 1;
    Q_EMIT seekSequenceChanged();
}
