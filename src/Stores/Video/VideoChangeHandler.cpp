#include "Stores/Video/VideoChangeHandler.h"

#include "Foundation/AppLog.h"
#include "Stores/GuidanceStore.h"
#include "Stores/LandscapePanelStore.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Stores/Video/ProjectStore.h"
#include "Stores/Video/VideoStore.h"

VideoChangeHandler::VideoChangeHandler(VideoStore *videoStore, CutPointStore *cutPointStore,
                                       ProjectStore *projectStore, GuidanceStore *guidanceStore, QObject *parent)
    : QObject(parent)
    , m_videoStore(videoStore)
    , m_cutPointStore(cutPointStore)
    , m_projectStore(projectStore)
    , m_guidanceStore(guidanceStore)
{
    if (m_videoStore)
        connect(m_videoStore, &VideoStore::videoPathChanged, this, &VideoChangeHandler::handleVideoPathChanged);
}

void VideoChangeHandler::attachLandscapePanelStore(LandscapePanelStore *panels)
{
    m_landscapePanels = panels;
}

void VideoChangeHandler::attachSubtitleStore(SubtitleStore *subtitles)
{
    m_subtitles = subtitles;
}

void VideoChangeHandler::dismissProjectLoadError()
{
    setProjectLoadError(std::nullopt);
}

void VideoChangeHandler::handleCloseVideo()
{
    const QPointer<VideoStore> video = m_videoStore;
    const auto close = [video] {
        if (video)
            video->closeVideo();
    };
    // Closing empties the subtitle store, which drops the recognition's
    // stream: a cloud task would be cancelled (and billed) without a word.
    if (m_subtitles)
        m_subtitles->requestCancel(RecognitionCancelPlanner::Trigger::closeVideo, close);
    else
        close();
}

void VideoChangeHandler::setProjectLoadError(std::optional<ProjectPersistenceErrorInfo> error)
{
    if (m_projectLoadError == error)
        return;
    m_projectLoadError = std::move(error);
    Q_EMIT projectLoadErrorChanged();
}

void VideoChangeHandler::handleVideoPathChanged()
{
    if (!m_videoStore)
        return;
    const QString path = m_videoStore->videoPath();
    // The video being left: its pending edits are written, then the store is
    // emptied, so its cut points never show against (or save into) the new one.
    if (m_cutPointStore)
        m_cutPointStore->resetState();
    if (m_subtitles)
        m_subtitles->resetState();
    if (m_landscapePanels)
        m_landscapePanels->reset();
    if (m_cutPointStore)
        m_cutPointStore->hidePopover();
    if (m_guidanceStore) {
        if (path.isEmpty())
            m_guidanceStore->handleVideoClosed();
        else
            m_guidanceStore->handleVideoLoaded();
    }
    if (m_projectStore)
        m_projectStore->loadSiblingVideos(path);
    if (path.isEmpty())
        return;
    QCoro::Task<void> load = loadProjectOfOpenVideo();
    Q_UNUSED(load);
}

QCoro::Task<void> VideoChangeHandler::loadProjectOfOpenVideo()
{
    const QPointer<VideoChangeHandler> self(this);
    const QPointer<CutPointStore> cutPoints = m_cutPointStore;
    if (!cutPoints)
        co_return;
    ++m_pendingLoads;
    // The store reads the open video's path when the load runs; a load
    // overtaken by another change of video reports that it was superseded.
    QCoro::Task<ProjectLoadResult> loading = cutPoints->loadProject();
    const ProjectLoadResult result = co_await std::move(loading);
    if (!self)
        co_return;
    --m_pendingLoads;
    if (result.kind == ProjectLoadResult::Kind::failed && result.error) {
        qCCritical(AppLog::general).noquote() << "project load failed; closing the video:" << result.error->projectURL;
        setProjectLoadError(result.error);
        // Closing runs this handler again with no video: the welcome screen
        // shows behind the alert.
        if (m_videoStore)
            m_videoStore->closeVideo();
    }
    // The project has handed over the saved points of interest; the
    // document's load trims them to its cues.
    const bool loaded = result.kind != ProjectLoadResult::Kind::failed && result.kind != ProjectLoadResult::Kind::superseded;
    if (loaded && m_subtitles) {
        QCoro::Task<bool> checking = m_subtitles->checkSubtitleFile();
        co_await std::move(checking);
        if (!self)
            co_return;
    }
    Q_EMIT projectLoadFinished();
}
