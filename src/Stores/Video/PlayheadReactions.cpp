/*
 * Turns each playhead report from the video store into the follow-up work on subtitles, segment
 * highlight and automatic stops. A report is compared with the one before it, so the last time and
 * clock reading are state carried between calls. Changes of cut points or duration refresh the
 * highlight alone and leave that state untouched.
 */
#include "Stores/Video/PlayheadReactions.h"

#include "Foundation/AppLog.h"
#include "Models/Segment/SegmentPauseRule.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Stores/Video/VideoStore.h"

#include <QElapsedTimer>

#include <memory>

PlayheadReactions::PlayheadReactions(VideoStore *videoStore, CutPointStore *cutPointStore, Clock clock,
                                     QObject *parent)
    : QObject(parent)
    , m_videoStore(videoStore)
    , m_cutPointStore(cutPointStore)
    , m_clock(std::move(clock))
{
    // Copies of the default clock share one timer, which lives as long as any of them.
    if (!m_clock) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        m_clock = [timer] { return timer->elapsed(); };
    }
    m_previousReportAt = m_clock();
    if (!m_videoStore)
        return;
    m_previousTime = m_videoStore->currentTime();
    connect(m_videoStore, &VideoStore::currentTimeChanged, this, &PlayheadReactions::playheadMoved);
    if (m_cutPointStore) {
        // Tests the link again on each call, because the cut-point store may be gone while the
        // video store still signals.
        const auto refreshHighlight = [this] {
            if (m_cutPointStore)
                m_cutPointStore->updateActiveSegmentHighlight();
        };
        connect(m_cutPointStore, &CutPointStore::cutPointsChanged, this, refreshHighlight);
        connect(m_videoStore, &VideoStore::durationChanged, this, refreshHighlight);
    }
}

void PlayheadReactions::setSubtitleStore(SubtitleStore *subtitleStore)
{
    m_subtitleStore = subtitleStore;
}

void PlayheadReactions::playheadMoved()
{
    if (!m_videoStore)
        return;
    const double previous = m_previousTime;
    const double current = m_videoStore->currentTime();
    const qint64 now = m_clock();
    // Clock readings of 1000 and 1250 ms give 0.25 s.
    const double secondsBetweenReports = double(now - m_previousReportAt) / 1000.0;
    // Recorded before acting: the seek below reports the playhead again, and
    // that nested report must be judged from here.
    m_previousTime = current;
    m_previousReportAt = now;

    if (m_subtitleStore)
        m_subtitleStore->updateCurrentSubtitle();
    if (m_cutPointStore)
        m_cutPointStore->updateActiveSegmentHighlight();
    applySegmentPause(previous, current, secondsBetweenReports);
}

void PlayheadReactions::applySegmentPause(double previous, double current, double secondsBetweenReports)
{
    VideoStore *video = m_videoStore;
    CutPointStore *cuts = m_cutPointStore;
    // Moves made while paused or scrubbing end here, yet the caller has already recorded them, so
    // the next move is not measured from before the scrub.
    if (!video || !cuts || !video->segmentPause() || !video->isPlaying() || cuts->cutPoints().isEmpty()
        || video->isScrubbing())
        return;
    const double reach = SegmentPauseRule::playbackReach(video->currentSpeed(), secondsBetweenReports);
    const std::optional<double> stop = SegmentPauseRule::stopPoint(previous, current, cuts->cutPoints(), reach);
    if (!stop)
        return;
    ++m_segmentStops;
    qCInfo(AppLog::video).noquote() << QStringLiteral("segment pause at %1 s").arg(*stop, 0, 'f', 3);
    // The guard above established that playback is running, so this toggle can only mean pause.
    video->togglePlay();
    video->seekTo(*stop);
}
