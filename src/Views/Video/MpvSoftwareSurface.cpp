#include "Views/Video/MpvSoftwareSurface.h"

#include "DesignSystem/Palette.h"
#include "Player/MpvPlayerBackend.h"
#include "Views/Video/MpvSoftwareRenderer.h"

#include <mpv/render.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

namespace {

// Posted behind the repaint of a new frame: by the time it arrives the frame
// is on screen, or was not painted at all (hidden, covered, minimised).
const QEvent::Type kFramePresented = QEvent::Type(QEvent::registerEventType());

} // namespace

MpvSoftwareSurface::MpvSoftwareSurface(MpvPlayerBackend *player, QWidget *parent)
    : QWidget(parent)
    , m_player(player)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (!player || !player->handle())
        return;
    const char *api = MPV_RENDER_API_TYPE_SW;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(api)},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    // mpv's software scaler defaults to Lanczos with random dithering, made
    // for stills; for a preview of moving pictures a plain bilinear scale
    // looks the same and costs a fraction (these settings reach nothing but
    // the software renderer).
    mpv_set_property_string(player->handle(), "zimg-scaler", "bilinear");
    mpv_set_property_string(player->handle(), "zimg-dither", "no");
    m_renderer = new MpvSoftwareRenderer;
    if (!m_context.create(player->handle(), params, m_renderer, "software")) {
        delete m_renderer;
        m_renderer = nullptr;
        return;
    }
    connect(m_renderer, &MpvSoftwareRenderer::frameDrawn, this, &MpvSoftwareSurface::takeFrame,
            Qt::QueuedConnection);
    updateTarget();
    m_renderer->start(m_context.get());
    player->setSurfaceTurnsPicture(true);
    player->setRendererAttached(true);
    connect(player, &MpvPlayerBackend::aboutToShutDown, this, &MpvSoftwareSurface::shutDown);
    // Under load mpv's notice of a paused file's first frame is sometimes
    // lost, which left the previous video's picture on screen.
    connect(player, &MpvPlayerBackend::pictureRestarted, this, [this] {
        if (m_renderer)
            m_renderer->redraw();
    });
    connect(player, &MpvPlayerBackend::pictureRotationChanged, this, &MpvSoftwareSurface::updateTarget);
}

MpvSoftwareSurface::~MpvSoftwareSurface()
{
    shutDown();
    if (m_player) {
        m_player->setRendererAttached(false);
        m_player->setSurfaceTurnsPicture(false);
    }
}

void MpvSoftwareSurface::shutDown()
{
    // The drawing thread ends before the context goes: no two mpv_render_*
    // calls may overlap.
    if (m_renderer)
        m_renderer->stop();
    m_context.free();
    delete m_renderer;
    m_renderer = nullptr;
}

int MpvSoftwareSurface::renderedFrames() const
{
    return m_renderer ? m_renderer->renderedFrames() : 0;
}

int MpvSoftwareSurface::drawnPictures() const
{
    return m_renderer ? m_renderer->handedPictures() : 0;
}

void MpvSoftwareSurface::updateTarget()
{
    if (!m_renderer)
        return;
    const qreal ratio = devicePixelRatioF();
    MpvSoftwareRenderer::Target target;
    if (width() > 0 && height() > 0)
        target.size = QSize(qMax(1, qRound(width() * ratio)), qMax(1, qRound(height() * ratio)));
    target.devicePixelRatio = ratio;
    target.rotation = m_player ? m_player->pictureRotation() : 0;
    m_renderer->setTarget(target);
}

void MpvSoftwareSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateTarget();
}

void MpvSoftwareSurface::takeFrame(const QImage &image)
{
    if (!m_renderer)
        return;
    m_frame = image;
    m_frameShown = false;
    update();
    // The playhead moves in the same repaint as the picture.
    if (m_player)
        m_player->reportTimeWithPicture();
    // mpv's video output waits for this before it sends the next frame. The
    // repaint is posted at low priority; this comes after it.
    QCoreApplication::postEvent(this, new QEvent(kFramePresented), Qt::LowEventPriority);
}

void MpvSoftwareSurface::customEvent(QEvent *event)
{
    if (event->type() == kFramePresented && m_renderer) {
        m_renderer->frameShown();
        return;
    }
    QWidget::customEvent(event);
}

void MpvSoftwareSurface::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (m_frame.isNull()) {
        painter.fillRect(event->rect(), Palette::canvas());
        return;
    }
    // The image holds the bars too; only what it does not reach yet (while a
    // larger one is being drawn after a resize) is cleared.
    const QRect image(QPoint(0, 0), m_frame.deviceIndependentSize().toSize());
    for (const QRect &uncovered : QRegion(event->rect()).subtracted(image))
        painter.fillRect(uncovered, Qt::black);
    painter.drawImage(QPointF(0, 0), m_frame);
    if (!m_frameShown) {
        m_frameShown = true;
        ++m_shownFrames;
    }
}
