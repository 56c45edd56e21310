/*
 * Turns seek requests into player seeks in three ways: exact jumps, exact steps that collapse to
 * the latest target while one is running, and fast seeks during a drag that a timer settles with
 * an exact one. The playhead, length and scrubbing flag live in the host store; the flags for
 * running seeks, the waiting step target and the generation counter live here. A new seek raises
 * the generation, so the completion of an older one finds its number stale and changes nothing.
 */
#include "Stores/VideoSeeking.h"

#include "Stores/QtSaveDelayTimer.h"

VideoSeeking::VideoSeeking(Host &store, std::unique_ptr<SaveDelayTimer> scrubTimer)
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
    cancelScrubFinalize();

    // The completion may come after this object is gone, so the weak reference is checked before a
    // member is touched.
    std::weak_ptr<char> alive = m_alive;
    m_store.seekPlayer(t, PlayerBackend::SeekTolerance::exact, [this, alive, g](bool) {
        if (alive.expired() || m_scrubGeneration != g)
            return;
        m_isSeekInFlight = false;
        m_store.setIsScrubbing(false);
    });

    m_store.setCurrentTime(t);
    m_store.advanceSeekSequence();
}

void VideoSeeking::stepSeek(double seconds)
{
    if (!canSeek())
        return;
    const double t = m_store.clampTime(seconds);
    cancelScrubFinalize();
    m_store.setIsScrubbing(false);
    m_pendingStepSeekTarget = t;
    m_store.setCurrentTime(t);
    // While a step runs, only the waiting target is replaced: steps to 1.0, 1.1 and 1.2 lead to
    // seeks to 1.0 and then 1.2.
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
    ++m_scrubGeneration;
    const double t = m_store.clampTime(seconds);
    m_store.setIsScrubbing(true);
    // No completion is passed, so the scrubbing flag stays up until the exact seek in
    // finalizeScrubbing() completes or another request lowers it.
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
    if (!m_store.isScrubbing())
        return;
    cancelScrubFinalize();
    m_pendingStepSeekTarget.reset();
    m_isStepSeekInFlight = false;
    const quint64 g = ++m_scrubGeneration;

    std::weak_ptr<char> alive = m_alive;
    // Asks again for the position of the last scrub, this time exactly.
    m_store.seekPlayer(m_store.clampTime(m_store.currentTime()), PlayerBackend::SeekTolerance::exact,
                       [this, alive, g](bool) {
                           if (alive.expired() || m_scrubGeneration != g)
                               return;
                           m_store.setIsScrubbing(false);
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
    m_store.setIsScrubbing(false);
    ++m_scrubGeneration; // completions of the old video's seeks are retired
    m_isSeekInFlight = false;
    m_pendingStepSeekTarget.reset();
    m_isStepSeekInFlight = false;
}
