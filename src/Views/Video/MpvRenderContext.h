#pragma once

struct mpv_handle;
struct mpv_render_context;
struct mpv_render_param;
class QObject;

// The libmpv render context of one surface widget. While it exists, mpv's
// threads ask for a look for a new frame through a queued call of the
// invokable "frameReady" of the object given at creation (the surface, or the
// object drawing for it on a thread of its own). It must be freed before the player shuts
// down; an OpenGL surface frees it with its GL context current.
class MpvRenderContext
{
public:
    MpvRenderContext() = default;
    ~MpvRenderContext();
    MpvRenderContext(const MpvRenderContext &) = delete;
    MpvRenderContext &operator=(const MpvRenderContext &) = delete;

    // Creates the context on `player` with `params` (ending with
    // MPV_RENDER_PARAM_INVALID). On failure, logs that the `kind` render
    // context could not be created and stays empty.
    bool create(mpv_handle *player, mpv_render_param *params, QObject *surface, const char *kind);
    void free();

    // Whether mpv has a new frame to draw; false while empty.
    bool hasNewFrame();
    mpv_render_context *get() const { return m_context; }
    explicit operator bool() const { return m_context != nullptr; }

private:
    mpv_render_context *m_context = nullptr;
};
