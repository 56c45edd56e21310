/*
 * Layers the player's widgets by hand, without a layout, and turns clicks on the picture into play
 * and pause. Store signals lead to the follow methods, which set a layer's visibility and then
 * restore the stacking order and, where it matters, the geometry. stackLayers fixes who is in
 * front; placeLayers computes the rectangles and tells the subtitle overlay which areas to avoid.
 * The quick-cut panel's guide depends on both stores, so its anchor is worked out again whenever
 * the video, the cut points or the panel's visibility change.
 */
#include "Views/App/PlayerStage.h"

#include "DesignSystem/Motion.h"
#include "DesignSystem/MotionAnimator.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Root.h"
#include "Stores/GuidanceStore.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Video/VideoStore.h"
#include "Views/Shared/GuidePopoverPresenter.h"
#include "Views/Subtitle/SubtitleOverlay.h"
#include "Views/Waveform/WaveformView.h"

#include <QMouseEvent>
#include <QProgressBar>

#include <algorithm>
#include <cmath>

namespace {
constexpr QSize kLoadingIndicatorSize(64, 6);

// Sizes from the player store are only used when they are real, positive numbers.
double usable(double value)
{
    // NaN, infinity, zero and negative sizes all become 0, which leaves callers a single value to
    // test for.
    return std::isfinite(value) && value > 0 ? value : 0.0;
}
} // namespace

PlayerStage::PlayerStage(VideoStore *videoStore, CutPointStore *cutPointStore, ConfigStore *configStore,
                         QWidget *parent)
    : QWidget(parent)
    , m_videoStore(videoStore)
    , m_cutPointStore(cutPointStore)
{
    setObjectName(QStringLiteral("playerArea"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#playerArea { background: black; }"));

    m_overlay = new SubtitleOverlay(configStore, this);
    m_overlay->hide();
    connect(m_overlay, &SubtitleOverlay::wantsToShowChanged, this, [this](bool show) {
        m_overlay->setVisible(show);
        stackLayers();
    });

    m_loading = new QProgressBar(this);
    m_loading->setObjectName(QStringLiteral("waveformLoadingIndicator"));
    // An equal minimum and maximum of 0 makes Qt draw a busy bar without a percentage.
    m_loading->setRange(0, 0);
    m_loading->setTextVisible(false);
    m_loading->setFixedSize(kLoadingIndicatorSize);
    m_loading->setToolTip(L10n::text(L10nKeys::Root::waveformLoading));
    m_loading->hide();

    // Runs between 0 (at rest) and 1 (hovered); each step sets the strip's opacity anew.
    m_hover = new MotionAnimator(this);
    connect(m_hover, &MotionAnimator::valueChanged, this, &PlayerStage::applyWaveformOpacity);

    if (m_videoStore) {
        connect(m_videoStore, &VideoStore::isWaveVisibleChanged, this, &PlayerStage::followWaveVisibility);
        connect(m_videoStore, &VideoStore::isWaveformLoadingChanged, this, &PlayerStage::followWaveformLoading);
        connect(m_videoStore, &VideoStore::containerSizeChanged, this, &PlayerStage::placeLayers);
        connect(m_videoStore, &VideoStore::videoPathChanged, this, &PlayerStage::reportQuickCutAnchor);
    }
    if (m_cutPointStore) {
        connect(m_cutPointStore, &CutPointStore::isQuickCutPanelVisibleChanged, this,
                &PlayerStage::followQuickCutPanel);
        connect(m_cutPointStore, &CutPointStore::cutPointsChanged, this, &PlayerStage::reportQuickCutAnchor);
    }
    // The signals tell only of changes, so a computation already running has to be picked up here.
    followWaveformLoading();
}

PlayerStage::~PlayerStage()
{
    // The guide store must not think the panel is still on screen.
    if (m_guidance && m_quickCutAnchorReported)
        m_guidance->setAnchorVisible(GuidanceStore::Guide::quickCut, false);
}

void PlayerStage::setPicture(QWidget *picture)
{
    m_picture = picture;
    if (picture)
        picture->setParent(this);
    stackLayers();
    placeLayers();
}

void PlayerStage::addCover(QWidget *cover)
{
    if (!cover)
        return;
    cover->setParent(this);
    m_covers.append(cover);
    stackLayers();
    placeLayers();
}

void PlayerStage::setWaveform(WaveformView *waveform)
{
    // Without this, a replaced strip would go on sending its events through the stage's filter.
    if (m_waveform)
        m_waveform->removeEventFilter(this);
    m_waveform = waveform;
    if (m_waveform) {
        m_waveform->setParent(this);
        m_waveform->installEventFilter(this);
        m_hover->jumpTo(m_waveformHovered ? 1.0 : 0.0);
        // Gives the new strip the opacity of the present hover value without waiting for the next
        // change.
        applyWaveformOpacity(m_hover->value());
    }
    followWaveVisibility();
}

void PlayerStage::setSubtitleSource(CurrentSubtitleSource *source)
{
    m_overlay->setSource(source);
}

void PlayerStage::setGuidance(GuidanceStore *store, GuidanceCard::WindowOpener openWindow)
{
    m_guidance = store;
    m_openWindow = std::move(openWindow);
    // Creates the guide if the panel is already there, so guidance and panel may be set in either
    // order.
    followQuickCutPanel();
}

void PlayerStage::setQuickCutPanel(QWidget *panel)
{
    if (panel == m_quickCut)
        return;
    // The stage owns the panel. Deleting it clears the QPointer, so nothing below can reach the
    // old one.
    if (m_quickCut)
        delete m_quickCut.data();
    m_quickCut = panel;
    if (m_quickCut)
        m_quickCut->setParent(this);
    followQuickCutPanel();
}

void PlayerStage::followQuickCutPanel()
{
    if (m_quickCut) {
        const bool shown = m_cutPointStore && m_cutPointStore->isQuickCutPanelVisible();
        m_quickCut->setVisible(shown);
        // Waits until both panel and store exist, and makes no second guide while the first is
        // alive.
        if (m_guidance && !m_quickCutGuide)
            m_quickCutGuide = new GuidePopoverPresenter(m_guidance, GuidanceStore::Guide::quickCut, m_quickCut,
                                                        m_openWindow);
    }
    // Visibility is settled before this point because placeLayers keeps the subtitle clear of a
    // shown panel only. The anchor is reported last, with the panel already in its place.
    stackLayers();
    placeLayers();
    reportQuickCutAnchor();
}

bool PlayerStage::quickCutGuideAnchorVisible() const
{
    // Asks the store's flag instead of the widget's visibility, so the answer does not depend on
    // the window being shown.
    return m_quickCut && m_videoStore && !m_videoStore->videoPath().isEmpty() && m_cutPointStore
        && m_cutPointStore->isQuickCutPanelVisible() && !m_cutPointStore->cutPoints().isEmpty();
}

void PlayerStage::reportQuickCutAnchor()
{
    if (!m_guidance)
        return;
    const bool visible = quickCutGuideAnchorVisible();
    // With no panel at all there is nothing to tell, unless it just went away.
    if (!visible && !m_quickCutAnchorReported)
        return;
    // Remembered so that a vanished panel is reported once: shown sends true, hidden sends false,
    // and further hidden states send nothing. The destructor relies on it too.
    m_quickCutAnchorReported = visible;
    m_guidance->setAnchorVisible(GuidanceStore::Guide::quickCut, visible);
}

double PlayerStage::clickAreaHeight(double stageHeight, bool waveformShown)
{
    const double height = usable(stageHeight);
    // A stage 400 high gives 320 with the strip and 400 without; one 60 high gives 0 with the
    // strip.
    return waveformShown ? std::max(height - kWaveformHeight, 0.0) : height;
}

double PlayerStage::clickAreaHeight() const
{
    // isHidden is false for a strip that merely waits for its window to appear, so the strip's own
    // state counts here.
    return clickAreaHeight(height(), m_waveform && !m_waveform->isHidden());
}

void PlayerStage::mousePressEvent(QMouseEvent *event)
{
    m_pressInClickArea = event->button() == Qt::LeftButton && event->position().y() < clickAreaHeight();
    // A press that is not accepted travels on to the parent widget.
    event->setAccepted(m_pressInClickArea);
}

void PlayerStage::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt keeps sending mouse events to the pressed widget outside its bounds, hence the rect test.
    // In a stage 400 high with the strip shown, a press at y 100 released at y 350 does not
    // toggle, since 350 is past 320.
    const bool click = m_pressInClickArea && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && event->position().y() < clickAreaHeight();
    // Any release ends the press, so letting go of another button in between cancels the click.
    m_pressInClickArea = false;
    if (click && m_videoStore)
        m_videoStore->togglePlay();
    event->setAccepted(click);
}

bool PlayerStage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_waveform) {
        // The filter only observes; the strip still gets its events. Hide counts as leaving, so a
        // strip hidden under the pointer does not come back bright.
        if (event->type() == QEvent::Enter)
            setWaveformHovered(true);
        else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide)
            setWaveformHovered(false);
    }
    return QWidget::eventFilter(watched, event);
}

bool PlayerStage::event(QEvent *event)
{
    // Qt posts this to a visible parent without a layout when a child calls updateGeometry, so the
    // stage has to place the layers itself.
    if (event->type() == QEvent::LayoutRequest)
        placeLayers();
    return QWidget::event(event);
}

void PlayerStage::setWaveformHovered(bool hovered)
{
    if (m_waveformHovered == hovered)
        return;
    m_waveformHovered = hovered;
    m_hover->animateTo(hovered ? 1.0 : 0.0, Motion::highlight());
}

double PlayerStage::waveformOpacity() const
{
    // Linear between the two constants: a hover value of 0.5 gives 0.35 + 0.55 * 0.5 = 0.625.
    return kWaveformRestingOpacity + (kWaveformHoveredOpacity - kWaveformRestingOpacity) * m_hover->value();
}

void PlayerStage::applyWaveformOpacity(double)
{
    // The signal's argument is not needed, because waveformOpacity reads the animator itself.
    if (m_waveform)
        m_waveform->setStripOpacity(waveformOpacity());
}

void PlayerStage::followWaveVisibility()
{
    if (m_waveform)
        m_waveform->setVisible(m_videoStore && m_videoStore->isWaveVisible());
    stackLayers();
    // Needed although the strip's rectangle stays the same: the overlay's areas to avoid depend on
    // whether the strip is shown.
    placeLayers();
}

void PlayerStage::followWaveformLoading()
{
    m_loading->setVisible(m_videoStore && m_videoStore->isWaveformLoading());
    stackLayers();
}

void PlayerStage::stackLayers()
{
    // Back to front; raise() puts each on top of the ones before it.
    if (m_picture)
        m_picture->raise();
    for (const QPointer<QWidget> &cover : m_covers)
        if (cover)
            cover->raise();
    // The subtitle keeps clear of the strip while there is room; where there
    // is none it is drawn over the strip rather than dimmed under it.
    if (m_waveform)
        m_waveform->raise();
    m_overlay->raise();
    m_loading->raise();
    if (m_quickCut)
        m_quickCut->raise();
}

QRect PlayerStage::pictureRect() const
{
    // The player letterboxes the video into the stage; the player store's
    // box gives its shape.
    const double boxWidth = m_videoStore ? usable(m_videoStore->containerWidth()) : 0;
    const double boxHeight = m_videoStore ? usable(m_videoStore->containerHeight()) : 0;
    // Until the store has a usable box, the whole stage counts as picture.
    if (boxWidth <= 0 || boxHeight <= 0 || width() <= 0 || height() <= 0)
        return rect();
    // A 1920 by 1080 box in an 800 by 600 stage becomes 800 by 450, centred with its top at 75.
    QSizeF fitted(boxWidth, boxHeight);
    fitted.scale(QSizeF(size()), Qt::KeepAspectRatio);
    QRectF picture(QPointF(), fitted);
    picture.moveCenter(QRectF(rect()).center());
    // toAlignedRect rounds outwards, so the result is cut back to the stage.
    return picture.toAlignedRect().intersected(rect());
}

void PlayerStage::placeLayers()
{
    const QRect all = rect();
    if (m_picture)
        m_picture->setGeometry(all);
    for (const QPointer<QWidget> &cover : m_covers)
        if (cover)
            cover->setGeometry(all);
    m_overlay->setGeometry(all);
    m_overlay->setPictureRect(QRectF(pictureRect()));
    // A stage lower than the strip gives it all its height: at 50 the strip starts at 0 and is 50
    // high.
    if (m_waveform)
        m_waveform->setGeometry(0, std::max(0, height() - kWaveformHeight), width(), std::min(height(), kWaveformHeight));
    m_loading->move((width() - m_loading->width()) / 2, (height() - m_loading->height()) / 2);
    if (m_quickCut) {
        // In an 800 by 600 stage a 300 by 60 panel sits at x 250, y 600 - 120 - 60 = 420. In a low
        // stage y stops at 0, and the size never exceeds the stage.
        const QSize hint = m_quickCut->sizeHint().boundedTo(size());
        m_quickCut->setGeometry((width() - hint.width()) / 2,
                                std::max(0, height() - kQuickCutBottomPadding - hint.height()), hint.width(),
                                hint.height());
    }
    // The overlay fills the stage, so the layers' rectangles are its own.
    QList<QRectF> opaque;
    QList<QRectF> seeThrough;
    // The panel must stay uncovered, while the strip goes in the other list because the subtitle
    // may be drawn over it when room runs out.
    if (m_quickCut && !m_quickCut->isHidden() && !m_quickCut->geometry().isEmpty())
        opaque.append(QRectF(m_quickCut->geometry()));
    if (m_waveform && !m_waveform->isHidden())
        seeThrough.append(QRectF(m_waveform->geometry()));
    m_overlay->setKeepClear(opaque, seeThrough);
}

void PlayerStage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLayers();
}

void PlayerStage::setPreferredHeight(int height)
{
    height = std::max(0, height);
    if (height == m_preferredHeight)
        return;
    m_preferredHeight = height;
    updateGeometry();
}

QSize PlayerStage::sizeHint() const
{
    // With no preferred height, QWidget's own hint is used; without a layout that hint is invalid,
    // which means no preference.
    return {QWidget::sizeHint().width(), m_preferredHeight > 0 ? m_preferredHeight : QWidget::sizeHint().height()};
}

QSize PlayerStage::minimumSizeHint() const
{
    // The picture scales to any height; the stage may shrink to make room.
    return {0, 0};
}
