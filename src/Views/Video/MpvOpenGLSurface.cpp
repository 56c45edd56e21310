#include "Views/Video/MpvOpenGLSurface.h"

#include "Infrastructure/AppLog.h"
#include "Platform/Widgets/MpvPlayerBackend.h"

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <QOpenGLContext>

namespace {

void *procAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(name)) : nullptr;
}

void onUpdate(void *context)
{
    // Called on one of mpv's threads.
    QMetaObject::invokeMethod(static_cast<QObject *>(context), "frameReady", Qt::QueuedConnection);
}

} // namespace

MpvOpenGLSurface::MpvOpenGLSurface(MpvPlayerBackend *player, QWidget *parent)
    : QOpenGLWidget(parent)
    , m_player(player)
{
    connect(player, &MpvPlayerBackend::aboutToShutDown, this, [this] {
        makeCurrent();
        freeContext();
        doneCurrent();
    });
}

MpvOpenGLSurface::~MpvOpenGLSurface()
{
    makeCurrent();
    freeContext();
    doneCurrent();
}

void MpvOpenGLSurface::freeContext()
{
    if (!m_context)
        return;
    mpv_render_context_set_update_callback(m_context, nullptr, nullptr);
    mpv_render_context_free(m_context);
    m_context = nullptr;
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
    if (mpv_render_context_create(&m_context, m_player->handle(), params) < 0) {
        qCCritical(AppLog::video) << "mpv OpenGL render context could not be created";
        m_context = nullptr;
        return;
    }
    mpv_render_context_set_update_callback(m_context, onUpdate, this);
}

void MpvOpenGLSurface::frameReady()
{
    if (m_context && (mpv_render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME))
        update();
}

void MpvOpenGLSurface::paintGL()
{
    if (!m_context)
        return;
    const qreal ratio = devicePixelRatioF();
    mpv_opengl_fbo fbo{int(defaultFramebufferObject()), int(width() * ratio), int(height() * ratio), 0};
    int flipY = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flipY},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(m_context, params);
}
