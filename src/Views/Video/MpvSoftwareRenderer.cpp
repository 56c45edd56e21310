#include "Views/Video/MpvSoftwareRenderer.h"

#include <mpv/render.h>

#include <QMutexLocker>
#include <QSysInfo>
#include <QThread>

#include <algorithm>

namespace {

// QImage's 32-bit formats hold a pixel as the value 0xffRRGGBB; mpv names
// pixel formats by byte order. mpv draws the picture and the black bars beside
// it opaque, so the image is plain 32-bit RGB: painting it on the window's
// backing store is a copy of its lines, with nothing to blend and nothing to
// clear under it. (mpv leaves the fourth byte undefined; an RGB32 image never
// reads it.)
constexpr QImage::Format kImageFormat = QImage::Format_RGB32;
constexpr const char *kMpvFormat = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "bgr0" : "0rgb";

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

// Whether two images hold the same picture: the same size and pixel ratio,
// and the same colour in every pixel (the fourth byte, which mpv leaves
// undefined, is not compared).
bool samePixels(const QImage &a, const QImage &b)
{
    if (a.isNull() || a.size() != b.size() || a.devicePixelRatio() != b.devicePixelRatio())
        return false;
    const int width = a.width();
    for (int y = 0; y < a.height(); ++y) {
        const auto *lineA = reinterpret_cast<const quint32 *>(a.constScanLine(y));
        const auto *lineB = reinterpret_cast<const quint32 *>(b.constScanLine(y));
        quint32 differs = 0;
        for (int x = 0; x < width; ++x)
            differs |= (lineA[x] ^ lineB[x]) & 0x00ffffffu;
        if (differs != 0)
            return false;
    }
    return true;
}

} // namespace

MpvSoftwareRenderer::MpvSoftwareRenderer() = default;

MpvSoftwareRenderer::~MpvSoftwareRenderer()
{
    stop();
}

void MpvSoftwareRenderer::start(mpv_render_context *context)
{
    if (m_thread || !context)
        return;
    m_context = context;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("video render"));
    moveToThread(m_thread);
    m_thread->start();
}

void MpvSoftwareRenderer::stop()
{
    if (!m_thread)
        return;
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_context = nullptr;
}

void MpvSoftwareRenderer::setTarget(const Target &target)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_target == target)
            return;
        m_target = target;
    }
    redraw();
}

void MpvSoftwareRenderer::redraw()
{
    // Asked many times while a window is being resized: drawn once.
    if (!m_redrawAsked.exchange(true))
        QMetaObject::invokeMethod(this, "redrawNow", Qt::QueuedConnection);
}

void MpvSoftwareRenderer::frameShown()
{
    QMetaObject::invokeMethod(this, "reportSwap", Qt::QueuedConnection);
}

void MpvSoftwareRenderer::frameReady()
{
    if (m_context && (mpv_render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME))
        draw();
}

void MpvSoftwareRenderer::redrawNow()
{
    m_redrawAsked = false;
    if (m_context) {
        // Whatever the notices said so far is drawn now.
        mpv_render_context_update(m_context);
        draw();
    }
}

void MpvSoftwareRenderer::reportSwap()
{
    if (m_context)
        mpv_render_context_report_swap(m_context);
}

QImage &MpvSoftwareRenderer::freeImage(QSize size)
{
    // The image the surface holds is shared with it; the other one is free
    // once the surface has taken the newer one.
    for (QImage &image : m_images) {
        if (image.size() == size && image.isDetached())
            return image;
    }
    for (QImage &image : m_images) {
        if (image.isNull() || image.isDetached()) {
            image = QImage(size, kImageFormat);
            return image;
        }
    }
    m_images[0] = QImage(size, kImageFormat);
    return m_images[0];
}

void MpvSoftwareRenderer::draw()
{
    Target target;
    {
        QMutexLocker lock(&m_mutex);
        target = m_target;
    }
    if (target.size.isEmpty())
        return;
    // A turned picture is drawn upright by mpv into an image of its own, then
    // turned into the one handed over.
    const bool turned = target.rotation != 0;
    const QSize drawnSize = target.rotation == 90 || target.rotation == 270 ? target.size.transposed() : target.size;
    if (turned && m_unturned.size() != drawnSize)
        m_unturned = QImage(drawnSize, kImageFormat);
    if (!turned)
        m_unturned = QImage();
    QImage &image = freeImage(target.size);
    QImage &drawn = turned ? m_unturned : image;
    int surfaceSize[2] = {drawnSize.width(), drawnSize.height()};
    size_t stride = size_t(drawn.bytesPerLine());
    // mpv returns at the frame's display time, as its video output releases
    // it: the image is handed over when it is due.
    int blockForTargetTime = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, surfaceSize},
        {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>(kMpvFormat)},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, drawn.bits()},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &blockForTargetTime},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_render(m_context, params) < 0)
        return;
    if (turned)
        turnClockwise(m_unturned, image, target.rotation);
    image.setDevicePixelRatio(target.devicePixelRatio);
    // mpv draws the frame it shows again now and then (a seek starts and
    // ends, a paused frame is redrawn), and a picture is drawn again when
    // the player restarts: the same pixels as on screen. Handed over, each
    // would cost a repaint of the whole picture for nothing; the screen
    // already shows it.
    if (samePixels(m_handed, image)) {
        m_rendered.fetch_add(1);
        mpv_render_context_report_swap(m_context);
        return;
    }
    m_handed = image;
    // The picture is counted before the drawing: whoever reads the count of
    // drawings reads the pictures among them too.
    m_pictures.fetch_add(1);
    m_rendered.fetch_add(1);
    Q_EMIT frameDrawn(image);
}
