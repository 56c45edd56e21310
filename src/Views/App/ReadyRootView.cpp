#include "Views/App/ReadyRootView.h"

#include "Infrastructure/AppDependencies.h"
#include "Stores/GuidanceStore.h"
#include "Stores/VideoStore.h"
#include "Views/Shared/GuidePopoverPresenter.h"
#include "Views/Timeline/TimelineView.h"
#include "Views/Video/PlayerView.h"
#include "Views/Waveform/WaveformView.h"
#include "Views/Welcome/WelcomeView.h"

#include <QResizeEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
constexpr int kPagePadding = 10;
constexpr int kRowSpacing = 8;
constexpr int kWaveformHeight = 72;
} // namespace

ReadyRootView::ReadyRootView(AppDependencies &dependencies, QWidget *parent, WindowOpener openWindow)
    : QWidget(parent)
    , m_dependencies(dependencies)
    , m_openWindow(std::move(openWindow))
{
    setMinimumSize(900, 560);
    m_stack = new QStackedLayout(this);
    m_welcome = new WelcomeView(dependencies.videoStore(), dependencies.projectStore(), dependencies.configStore(), this);
    m_stack->addWidget(m_welcome);
    m_videoPage = makeVideoPage();
    m_stack->addWidget(m_videoPage);
    connect(dependencies.videoStore(), &VideoStore::videoPathChanged, this, &ReadyRootView::follow);
    connect(dependencies.videoStore(), &VideoStore::isWaveVisibleChanged, this, &ReadyRootView::followWaveVisibility);
    attachGuides();
    followWaveVisibility();
    follow();
}

void ReadyRootView::attachGuides()
{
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
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("videoPage"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(kPagePadding, kPagePadding, kPagePadding, kPagePadding);
    column->setSpacing(kRowSpacing);

    m_player = new PlayerView(videoStore, m_dependencies.configStore(), page);
    column->addWidget(m_player, 1);

    m_waveform = new WaveformView(videoStore, page);
    m_waveform->setFixedHeight(kWaveformHeight);
    column->addWidget(m_waveform);

    // The bar, then the time field with the transport controls, then the shortcut row.
    m_timeline = new TimelineView(videoStore, m_dependencies.cutPointStore(), m_dependencies.configStore(),
                                  m_dependencies.toastStore(), page);
    column->addWidget(m_timeline);

    // The landscape side panels (segments, subtitles) join the page here once they exist.
    return page;
}

bool ReadyRootView::showsWelcome() const
{
    return m_stack->currentWidget() == m_welcome;
}

void ReadyRootView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The player store sizes the video area (and picks the portrait or
    // landscape layout) from the size of the window's content.
    m_dependencies.videoStore()->updateContentSize(event->size().width(), event->size().height());
}

void ReadyRootView::follow()
{
    const QString path = m_dependencies.videoStore()->videoPath();
    m_stack->setCurrentWidget(path.isEmpty() ? static_cast<QWidget *>(m_welcome) : m_videoPage);
    if (GuidanceStore *guidance = m_dependencies.guidanceStore()) {
        if (path.isEmpty()) {
            guidance->handleVideoClosed();
        } else {
            guidance->handleVideoLoaded();
            reportWaveformAnchor();
        }
    }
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
