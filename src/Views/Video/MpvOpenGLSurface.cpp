/*
 * Ties an mpv render context to the widget's GL context. initializeGL creates it, a queued
 * frameReady flags a new frame and schedules a paint, and paintGL draws into the widget's
 * framebuffer. The flag tells new pictures from repaints Qt asks for, so the latter are not
 * counted.
 */
#include "Views/Video/MpvOpenGLSurface.h"

#include "Player/MpvPlayerBackend.h"

#include <mpv/render_gl.h>

#include <QOpenGLContext>

namespace {

void *procAddress(void *, const char *name)
{
    // mpv looks up GL functions while its context is created in initializeGL, where Qt has made
    // the widget's context current.
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(name)) : nullptr;
}

} // namespace

MpvOpenGLSurface::MpvOpenGLSurface(MpvPlayerBackend *player, QWidget *parent)
    : QOpenGLWidget(parent)
    , m_player(player)
{
    connect(player, &MpvPlayerBackend::aboutToShutDown, this, [this] {
        makeCurrent();
        // Leaves the wrapper empty, so later paints return early and the destructor's free does
        // nothing.
        m_context.free();
        doneCurrent();
    });
    // mpv's notice of a paused file's first frame can be lost under load;
    // drawing again shows whatever it holds now.
    connect(player, &MpvPlayerBackend::pictureRestarted, this, [this] {
        m_newFrame = true;
        update();
    });
}

MpvOpenGLSurface::~MpvOpenGLSurface()
{
    // mpv releases its GL objects while the context is current.
    makeCurrent();
    m_context.free();
    doneCurrent();
    if (m_player)
        m_player->setRendererAttached(false);
}

void MpvOpenGLSurface::initializeGL()
{
    if (!m_player || !m_player->handle() || m_context)
        return;
    mpv_opengl_init_params init{procAddress, nullptr};
    const char *api = MPV_RENDER_API_TYPE_OPENGL;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(api)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &init},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (m_context.create(m_player->handle(), params, this, "OpenGL"))
        m_player->setRendererAttached(true);
}

void MpvOpenGLSurface::frameReady()
{
    if (m_context.hasNewFrame()) {
        m_newFrame = true;
        update();
    }
}

void MpvOpenGLSurface::paintGL()
{
    if (!m_context)
        return;
    const qreal ratio = devicePixelRatioF();
    // mpv needs device pixels: a 640 × 360 widget at ratio 1.5 gives 960 × 540. The final 0 leaves
    // the internal format unspecified.
    mpv_opengl_fbo fbo{int(defaultFramebufferObject()), int(width() * ratio), int(height() * ratio), 0};
    // GL's origin is the bottom left, so an unflipped picture would appear upside down.
    int flipY = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flipY},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_render(m_context.get(), params) >= 0 && m_newFrame)
        ++m_renderedFrames;
    // Cleared even when rendering fails, so a later plain repaint is not counted for this frame.
    m_newFrame = false;
}
