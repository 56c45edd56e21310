#include "Views/App/ReadyRootView.h"

#include "App/AppDependencies.h"
#include "DesignSystem/Components/DividerLine.h"
#include "DesignSystem/Components/StatusView.h"
#include "DesignSystem/Components/ToastView.h"
#include "DesignSystem/Palette.h"
#include "Desktop/AuxiliaryWindow.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Root.h"
#include "Stores/Config/SettingsRouter.h"
#include "Stores/GuidanceStore.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Video/PlayheadReactions.h"
#include "Stores/Video/ProjectStore.h"
#include "Stores/Video/VideoChangeHandler.h"
#include "Stores/Video/VideoStore.h"
#include "Views/App/HeaderToolbar.h"
#include "Views/App/MissingHistoryFileAlert.h"
#include "Views/App/PlayerStage.h"
#include "Views/App/ProjectLoadErrorAlert.h"
#include "Views/App/ProjectSaveErrorBanner.h"
#include "Views/App/VideoLoadFailureAlert.h"
#include "Views/Shared/DialogLayerStack.h"
#include "Views/Shared/GuidePopover.h"
#include "Views/Shared/GuidePopoverPresenter.h"
#include "Views/Timeline/TimelineView.h"
#include "Views/Video/PlayerView.h"
#include "Views/Video/VideoInfoTooltip.h"
#include "Views/Waveform/WaveformView.h"
#include "Views/Welcome/WelcomeView.h"

#include <QPointer>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
constexpr int kTimelineSpacing = 6;
} // namespace

ReadyRootView::ReadyRootView(AppDependencies &dependencies, QWidget *parent, WindowOpener openWindow)
    : QWidget(parent)
    , m_dependencies(dependencies)
    , m_openWindow(std::move(openWindow))
{
    // Whole on an 800 × 600 screen, with the window's frame and the menu bar.
    setMinimumSize(640, 520);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    HeaderToolbar::Sources sources;
    sources.videoStore = dependencies.videoStore();
    sources.projectStore = dependencies.projectStore();
    sources.configStore = dependencies.configStore();
    sources.toastStore = dependencies.toastStore();
    sources.proxyRequester = dependencies.proxyGenerationRequester();
    sources.proxyTask = dependencies.proxyTaskProgress();
    sources.batch = dependencies.batchActivity();
    sources.recognition = dependencies.recognitionActivity();
    sources.settingsRouter = dependencies.settingsRouter();
    sources.closeVideo = [handler = QPointer<VideoChangeHandler>(dependencies.videoChangeHandler())] {
        if (handler)
            handler->handleCloseVideo();
    };
    m_header = new HeaderToolbar(sources, m_openWindow, this);
    column->addWidget(m_header);
    m_saveErrorBanner =
        new ProjectSaveErrorBanner(dependencies.cutPointStore(), dependencies.unsavedWork(), this);
    column->addWidget(m_saveErrorBanner);
    column->addWidget(new DividerLine(this));

    auto *content = new QWidget(this);
    m_stack = new QStackedLayout(content);
    column->addWidget(content, 1);
    m_welcome = new WelcomeView(dependencies.videoStore(), dependencies.projectStore(), dependencies.configStore(),
                                content, dependencies.toastStore());
    m_stack->addWidget(m_welcome);
    m_videoPage = makeVideoPage();
    m_stack->addWidget(m_videoPage);

    // Above every page: the toast covers the whole view and lets clicks through.
    m_toast = new ToastView(dependencies.toastStore(), this);
    m_toast->raise();
    // In-window dialogs stand above the toast.
    m_dialogLayers = new DialogLayerStack(this);

    connect(dependencies.videoStore(), &VideoStore::videoPathChanged, this, &ReadyRootView::follow);
    connect(dependencies.videoStore(), &VideoStore::isWaveVisibleChanged, this, &ReadyRootView::followWaveVisibility);
    connect(dependencies.videoStore(), &VideoStore::errorMessageChanged, this, &ReadyRootView::followVideoError);
    connect(dependencies.videoStore(), &VideoStore::loadFailureChanged, this, &ReadyRootView::followVideoLoadFailure);
    if (ProjectStore *projects = dependencies.projectStore())
        connect(projects, &ProjectStore::missingHistoryFileChanged, this, &ReadyRootView::followMissingHistoryFile);
    if (VideoChangeHandler *handler = dependencies.videoChangeHandler())
        connect(handler, &VideoChangeHandler::projectLoadErrorChanged, this, &ReadyRootView::followProjectLoadError);
    attachGuides();
    followWaveVisibility();
    follow();
    followVideoError();
    // A window shown with a video already open gets its guide too.
    if (!dependencies.videoStore()->videoPath().isEmpty()) {
        if (GuidanceStore *guidance = dependencies.guidanceStore())
            guidance->handleVideoLoaded();
    }
    followProjectLoadError();
    followVideoLoadFailure();
}

ProjectLoadErrorAlert *ReadyRootView::projectLoadAlert() const
{
    return m_loadAlert;
}

VideoLoadFailureAlert *ReadyRootView::videoLoadFailureAlert() const
{
    return m_videoFailureAlert;
}

MissingHistoryFileAlert *ReadyRootView::missingHistoryFileAlert() const
{
    return m_missingHistoryAlert;
}

void ReadyRootView::attachGuides()
{
    // The controls of a first cut, which a guide's card never covers: the
    // toolbar and the timeline (its bar, transport and cut buttons).
    GuidePopover::keepClear(m_header);
    GuidePopover::keepClear(m_timeline);
    GuidanceStore *guidance = m_dependencies.guidanceStore();
    if (!guidance)
        return;
    const GuidanceCard::WindowOpener opener = [open = m_openWindow](const QString &id) {
        if (open)
            open(id);
    };
    // The timeline's card hangs off the whole timeline stack, the waveform's off the strip.
    new GuidePopoverPresenter(guidance, GuidanceStore::Guide::timeline, m_timeline, opener);
    new GuidePopoverPresenter(guidance, GuidanceStore::Guide::waveform, m_waveform, opener);
}

QWidget *ReadyRootView::makeVideoPage()
{
    VideoStore *videoStore = m_dependencies.videoStore();
    // The player area: the stage (picture, overlays, waveform strip), then
    // the timeline with its control rows.
    auto *playerArea = new QWidget(this);
    auto *column = new QVBoxLayout(playerArea);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kTimelineSpacing);
    column->addWidget(makePlayerArea(playerArea), 1);
    m_waveform = new WaveformView(videoStore, m_stage);
    m_stage->setWaveform(m_waveform);

    m_timeline = new TimelineView(videoStore, m_dependencies.cutPointStore(), m_dependencies.configStore(),
                                  m_dependencies.toastStore(), playerArea);
    column->addWidget(m_timeline);

    // The side panels (segments, subtitles, points of interest) join through the editor's slots.
    m_editor = new EditorLayout(videoStore, m_dependencies.configStore(), m_dependencies.landscapePanelStore(),
                                playerArea, m_stage, this);
    m_editor->setObjectName(QStringLiteral("videoPage"));
    m_playheadReactions = new PlayheadReactions(videoStore, m_dependencies.cutPointStore(), {}, this);
    return m_editor;
}

QWidget *ReadyRootView::makePlayerArea(QWidget *parent)
{
    // The picture, with the load-failure notice drawn over it while there is one.
    m_stage = new PlayerStage(m_dependencies.videoStore(), m_dependencies.cutPointStore(),
                              m_dependencies.configStore(), parent);
    m_playerArea = m_stage;
    m_player = new PlayerView(m_dependencies.videoStore(), m_dependencies.configStore(), m_stage);
    m_stage->setPicture(m_player);
    m_videoError = new StatusView(m_stage);
    m_videoError->setObjectName(QStringLiteral("videoErrorView"));
    m_videoError->setAutoFillBackground(false);
    m_videoError->hide();
    m_stage->addCover(m_videoError);
    m_stage->setGuidance(m_dependencies.guidanceStore(), [open = m_openWindow](const QString &id) {
        if (open)
            open(id);
    });
    return m_stage;
}

void ReadyRootView::setSidePanel(SidePanel panel, SidePanelContent content)
{
    m_editor->setSidePanel(panel, content);
}

void ReadyRootView::setSidePanelShown(SidePanel panel, bool shown)
{
    m_editor->setSidePanelShown(panel, shown);
}

void ReadyRootView::setQuickCutPanel(QWidget *panel)
{
    // It edits the cut just made: no guide's card covers it either.
    GuidePopover::keepClear(panel);
    m_stage->setQuickCutPanel(panel);
}

void ReadyRootView::setSubtitleSource(CurrentSubtitleSource *source)
{
    m_stage->setSubtitleSource(source);
}

void ReadyRootView::followVideoError()
{
    VideoStore *videoStore = m_dependencies.videoStore();
    const std::optional<QString> error = videoStore->errorMessage();
    if (!error) {
        m_videoError->hide();
        return;
    }
    StatusView::Config config;
    config.systemImage = QStringLiteral("exclamationmark.triangle.fill");
    config.title = *error;
    config.tint = Palette::warning();
    config.actionTitle = L10n::text(L10nKeys::Root::backHome);
    // A recognition may still run beside a player that failed: the same way home as the header's.
    config.action = [handler = QPointer<VideoChangeHandler>(m_dependencies.videoChangeHandler())] {
        if (handler)
            handler->handleCloseVideo();
    };
    m_videoError->setConfig(std::move(config));
    m_videoError->show();
    m_videoError->raise();
}

void ReadyRootView::followProjectLoadError()
{
    VideoChangeHandler *handler = m_dependencies.videoChangeHandler();
    const auto &error = handler ? handler->projectLoadError() : std::nullopt;
    if (!error) {
        if (m_loadAlert)
            m_loadAlert->close();
        return;
    }
    if (m_loadAlert)
        return;
    m_loadAlert = new ProjectLoadErrorAlert(*error, this);
    m_loadAlert->setAttribute(Qt::WA_DeleteOnClose);
    m_loadAlert->setWindowModality(Qt::WindowModal);
    // Any way the alert closes clears the error.
    connect(m_loadAlert, &QMessageBox::finished, this, [handler] {
        if (handler)
            handler->dismissProjectLoadError();
    });
    m_loadAlert->open();
}

void ReadyRootView::followVideoLoadFailure()
{
    VideoStore *videoStore = m_dependencies.videoStore();
    const std::optional<VideoLoadFailure> &failure = videoStore->loadFailure();
    if (!failure) {
        if (m_videoFailureAlert)
            m_videoFailureAlert->close();
        return;
    }
    // A newer failure replaces the one on screen.
    if (m_videoFailureAlert)
        m_videoFailureAlert->deleteLater();
    m_videoFailureAlert = new VideoLoadFailureAlert(*failure, this);
    m_videoFailureAlert->setAttribute(Qt::WA_DeleteOnClose);
    m_videoFailureAlert->setWindowModality(Qt::WindowModal);
    // Any way the alert closes clears the failure it tells of.
    connect(m_videoFailureAlert, &QMessageBox::finished, this, [videoStore = QPointer<VideoStore>(videoStore),
                                                                 id = failure->id] {
        if (videoStore && videoStore->loadFailure() && videoStore->loadFailure()->id == id)
            videoStore->dismissLoadFailure();
    });
    m_videoFailureAlert->open();
}

void ReadyRootView::followMissingHistoryFile()
{
    ProjectStore *projects = m_dependencies.projectStore();
    const std::optional<QString> missing = projects ? projects->missingHistoryFile() : std::nullopt;
    if (!missing) {
        if (m_missingHistoryAlert)
            m_missingHistoryAlert->close();
        return;
    }
    if (m_missingHistoryAlert)
        m_missingHistoryAlert->deleteLater();
    m_missingHistoryAlert = new MissingHistoryFileAlert(*missing, this);
    m_missingHistoryAlert->setAttribute(Qt::WA_DeleteOnClose);
    m_missingHistoryAlert->setWindowModality(Qt::WindowModal);
    MissingHistoryFileAlert *alert = m_missingHistoryAlert;
    // Any way the alert closes ends the question; only its remove button removes.
    connect(alert, &QMessageBox::finished, this, [alert, projects = QPointer<ProjectStore>(projects)] {
        if (!projects)
            return;
        if (alert->clickedButton() == alert->removeButton())
            projects->removeMissingHistoryFile();
        else
            projects->dismissMissingHistoryFile();
    });
    alert->open();
}

bool ReadyRootView::showsWelcome() const
{
    return m_stack->currentWidget() == m_welcome;
}

void ReadyRootView::resizeEvent(QResizeEvent *event)
{
    // The editor reports its own size to the player store, which sizes the
    // video area and picks the portrait or landscape layout from it.
    QWidget::resizeEvent(event);
}

void ReadyRootView::follow()
{
    const QString path = m_dependencies.videoStore()->videoPath();
    m_stack->setCurrentWidget(path.isEmpty() ? static_cast<QWidget *>(m_welcome) : m_videoPage);
    // The guidance store itself hears of the change from the video-change handler.
    if (!path.isEmpty())
        reportWaveformAnchor();
}

void ReadyRootView::followWaveVisibility()
{
    m_waveform->setVisible(m_dependencies.videoStore()->isWaveVisible());
    reportWaveformAnchor();
}

void ReadyRootView::reportWaveformAnchor()
{
    // The strip is on screen while a video is open and the store shows it.
    if (GuidanceStore *guidance = m_dependencies.guidanceStore()) {
        const bool onScreen = !m_dependencies.videoStore()->videoPath().isEmpty() && m_waveform->isVisibleTo(this);
        guidance->setAnchorVisible(GuidanceStore::Guide::waveform, onScreen);
    }
}

std::function<void()> ReadyRootView::settingsPageOpener(SettingsPage page) const
{
    SettingsRouter *router = m_dependencies.settingsRouter();
    if (!m_openWindow || !router)
        return {};
    return [router = QPointer<SettingsRouter>(router), open = m_openWindow, page] {
        // The request first: the panel takes it whether the window is already
        // open or is made now.
        if (router)
            router->setRequestedPage(page);
        open(AuxiliaryWindow::settingsId);
    };
}
