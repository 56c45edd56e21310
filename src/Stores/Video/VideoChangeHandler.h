#pragma once

#include "Models/Segment/ProjectPersistenceErrorInfo.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>

class CutPointStore;
class GuidanceStore;
class LandscapePanelStore;
class ProjectStore;
class SubtitleStore;
class VideoStore;

// The one place that reacts when the open video changes. In one turn it
// writes and empties the per-video state of the video being left, follows the
// guidance and the list of sibling videos, and then loads the new video's
// project in the background. A project that cannot be read is reported
// through `projectLoadError` (the main window's alert) and the video is
// closed, so nothing is ever saved over the unreadable file.
//
// Made by the composition root before any video can open, so that a file
// handed over at start-up gets its project loaded too. Interface thread only.
class VideoChangeHandler : public QObject
{
    Q_OBJECT

public:
    VideoChangeHandler(VideoStore *videoStore, CutPointStore *cutPointStore, ProjectStore *projectStore,
                       GuidanceStore *guidanceStore, QObject *parent = nullptr);

    // A new video starts with no landscape side card folded (not owned; may go first).
    void attachLandscapePanelStore(LandscapePanelStore *panels);
    // The subtitle store is emptied with the cut points and, once the
    // project has loaded, looks for the new video's document (not owned).
    void attachSubtitleStore(SubtitleStore *subtitles);

    // The home buttons (the header's, the player error's): a running
    // recognition is cancelled first through the subtitle store's cancel
    // protocol, and the video closes once it has stopped. A remote one that
    // must be confirmed (a billed cloud task, a Doubao task) is left as a
    // pending cancel; the video closes only when the user confirms it.
    void handleCloseVideo();

    // Set when the project of a newly opened video failed to load; cleared
    // only by dismissing the alert.
    const std::optional<ProjectPersistenceErrorInfo> &projectLoadError() const { return m_projectLoadError; }
    void dismissProjectLoadError();

    // Project loads started and not yet finished (for tests and the quit path).
    int pendingLoads() const { return m_pendingLoads; }

Q_SIGNALS:
    void projectLoadErrorChanged();
    // A project load started by a change of video has finished, whatever its outcome.
    void projectLoadFinished();

private:
    void handleVideoPathChanged();
    QCoro::Task<void> loadProjectOfOpenVideo();
    void setProjectLoadError(std::optional<ProjectPersistenceErrorInfo> error);

    QPointer<VideoStore> m_videoStore;
    QPointer<CutPointStore> m_cutPointStore;
    QPointer<ProjectStore> m_projectStore;
    QPointer<GuidanceStore> m_guidanceStore;
    QPointer<LandscapePanelStore> m_landscapePanels;
    QPointer<SubtitleStore> m_subtitles;
    std::optional<ProjectPersistenceErrorInfo> m_projectLoadError;
    int m_pendingLoads = 0;
};
