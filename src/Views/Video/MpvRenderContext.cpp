/*
 * Owns at most one mpv render context and turns mpv's update callback into a queued frameReady on
 * the surface's thread.
 */
#include "Views/Video/MpvRenderContext.h"

#include "Foundation/AppLog.h"

#include <mpv/render.h>

#include <QObject>

namespace {

// mpv forbids calling its API from this callback, so the work is only queued.
void onUpdate(void *surface)
{
    // Called on one of mpv's threads.
    QMetaObject::invokeMethod(static_cast<QObject *>(surface), "frameReady", Qt::QueuedConnection);
}

} // namespace

MpvRenderContext::~MpvRenderContext()
{
    free();
}

bool MpvRenderContext::create(mpv_handle *player, mpv_render_param *params, QObject *surface, const char *kind)
{
    free();
    if (mpv_render_context_create(&m_context, player, params) < 0) {
        qCCritical(AppLog::video) << "mpv" << kind << "render context could not be created";
        m_context = nullptr;
        return false;
    }
    mpv_render_context_set_update_callback(m_context, onUpdate, surface);
    return true;
}

void MpvRenderContext::free()
{
    if (!m_context)
        return;
    // Detached first, so no notice is queued during the teardown; one already queued finds
    // hasNewFrame false.
    mpv_render_context_set_update_callback(m_context, nullptr, nullptr);
    mpv_render_context_free(m_context);
    m_context = nullptr;
}

bool MpvRenderContext::hasNewFrame()
{
    // The update call returns a set of flags, of which only the frame bit matters here.
    return m_context && (mpv_render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME);
}
