#include "Views/Video/MpvSoftwareSurface.h"

#include "DesignSystem/Palette.h"
#include "Platform/Widgets/MpvPlayerBackend.h"

#include <mpv/render.h>

#include <QPaintEvent>
#include <QPainter>
#include <QSysInfo>

#include <algorithm>

namespace {

// QImage's 32-bit formats hold a pixel as the value 0xAARRGGBB; mpv names
// pixel formats by byte order. mpv draws the picture opaque and clears the
// bars beside it to transparent black, so the image is premultiplied ARGB:
// painted over black, the picture is a plain copy and the bars are black, as
// the OpenGL renderer draws them, on every kind of backing store.
constexpr QImage::Format kImageFormat = QImage::Format_ARGB32_Premultiplied;
constexpr const char *kMpvFormat = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "bgra" : "argb";

// Copies `from` into `to` turned clockwise by 90, 180 or 270 degrees; `to`
// has the turned size. Works in tiles, so that both images are read and
// written a few cache lines at a time.
void turnClockwise(const QImage &from, QImage &to, int rotation)
{
    constexpr int tile = 32;
    const int w = from.width();
    const int h = from.height();
    const auto *src = reinterpret_cast<const quint32 *>(from.constBits());
    auto *dst = reinterpret_cast<quint32 *>(to.bits());
    const qsizetype srcStride = from.bytesPerLine() / 4;
    const qsizetype dstStride = to.bytesPerLine() / 4;
    for (int ty = 0; ty < h; ty += tile) {
        for (int tx = 0; tx < w; tx += tile) {
            const int yEnd = std::min(ty + tile, h);
            const int xEnd = std::min(tx + tile, w);
            for (int y = ty; y < yEnd; ++y) {
                const quint32 *line = src + y * srcStride;
                for (int x = tx; x < xEnd; ++x) {
                    // (x, y) lands on (h-1-y, x) for 90, (w-1-x, h-1-y) for 180, (y, w-1-x) for 270.
                    if (rotation == 90)
                        dst[x * dstStride + (h - 1 - y)] = line[x];
                    else if (rotation == 180)
                        dst[(h - 1 - y) * dstStride + (w - 1 - x)] = line[x];
                    else
                        dst[(w - 1 - x) * dstStride + y] = line[x];
                }
            }
        }
    }
}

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
    if (!m_context.create(player->handle(), params, this, "software"))
        return;
    player->setSurfaceTurnsPicture(true);
    player->setRendererAttached(true);
    connect(player, &MpvPlayerBackend::aboutToShutDown, this, [this] { m_context.free(); });
    // Under load mpv's notice of a paused file's first frame is sometimes
    // lost, which left the previous video's picture on screen.
    connect(player, &MpvPlayerBackend::pictureRestarted, this, [this] {
        if (render())
            repaint();
    });
    connect(player, &MpvPlayerBackend::pictureRotationChanged, this, [this] {
        if (render())
            update();
    });
}

MpvSoftwareSurface::~MpvSoftwareSurface()
{
    m_context.free();
    if (m_player) {
        m_player->setRendererAttached(false);
        m_player->setSurfaceTurnsPicture(false);
    }
}

void MpvSoftwareSurface::frameReady()
{
    // Painted at once: waiting for the next round of the event loop would let
    // a frame that arrives meanwhile replace this one unseen.
    if (m_context.hasNewFrame() && render())
        repaint();
}

void MpvSoftwareSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (render())
        update();
}

bool MpvSoftwareSurface::render()
{
    if (!m_context || width() <= 0 || height() <= 0)
        return false;
    const qreal ratio = devicePixelRatioF();
    const QSize size(qMax(1, qRound(width() * ratio)), qMax(1, qRound(height() * ratio)));
    const int rotation = m_player ? m_player->pictureRotation() : 0;
    // A turned picture is drawn upright by mpv into a second image, then turned
    // into the shown one.
    const bool turned = rotation != 0;
    const QSize drawnSize = rotation == 90 || rotation == 270 ? size.transposed() : size;
    QImage &drawn = turned ? m_unturned : m_frame;
    if (drawn.size() != drawnSize)
        drawn = QImage(drawnSize, kImageFormat);
    if (!turned)
        m_unturned = QImage();
    int surfaceSize[2] = {drawnSize.width(), drawnSize.height()};
    size_t stride = size_t(drawn.bytesPerLine());
    // mpv would otherwise hold this thread until the frame's display time;
    // the frame is shown when the paint that follows reaches the screen.
    int blockForTargetTime = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, surfaceSize},
        {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>(kMpvFormat)},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, drawn.bits()},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &blockForTargetTime},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_render(m_context.get(), params) < 0)
        return false;
    if (turned) {
        if (m_frame.size() != size)
            m_frame = QImage(size, kImageFormat);
        turnClockwise(m_unturned, m_frame, rotation);
    }
    m_frame.setDevicePixelRatio(ratio);
    ++m_renderedFrames;
    m_frameShown = false;
    return true;
}

void MpvSoftwareSurface::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (m_frame.isNull()) {
        painter.fillRect(event->rect(), Palette::canvas());
        return;
    }
    painter.fillRect(event->rect(), Qt::black);
    painter.drawImage(QPointF(0, 0), m_frame);
    if (!m_frameShown) {
        m_frameShown = true;
        ++m_shownFrames;
    }
}
