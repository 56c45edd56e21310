#include "Views/Video/MpvSoftwareSurface.h"

#include "DesignSystem/Palette.h"
#include "Platform/Widgets/MpvPlayerBackend.h"

#include <mpv/render.h>

#include <QPainter>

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
    if (!m_context.create(player->handle(), params, this, "software"))
        return;
    connect(player, &MpvPlayerBackend::aboutToShutDown, this, [this] { m_context.free(); });
}

void MpvSoftwareSurface::frameReady()
{
    if (m_context.hasNewFrame())
        render();
}

void MpvSoftwareSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    render();
}

void MpvSoftwareSurface::render()
{
    if (!m_context || width() <= 0 || height() <= 0)
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize size(qMax(1, int(width() * ratio)), qMax(1, int(height() * ratio)));
    if (m_frame.size() != size)
        m_frame = QImage(size, QImage::Format_RGBX8888);
    int surfaceSize[2] = {size.width(), size.height()};
    const char *format = "rgb0";
    size_t stride = size_t(m_frame.bytesPerLine());
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, surfaceSize},
        {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>(format)},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, m_frame.bits()},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_render(m_context.get(), params) >= 0)
        ++m_renderedFrames;
    m_frame.setDevicePixelRatio(ratio);
    update();
}

void MpvSoftwareSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::canvas());
    if (!m_frame.isNull())
        painter.drawImage(QPointF(0, 0), m_frame);
}
