#pragma once

#include <QPointer>
#include <QWidget>

class ConfigStore;
class MpvPlayerBackend;
class VideoStore;

// The picture of the open video. It hosts the surface that draws the player's
// frames (OpenGL on a graphics processor; software rendering when the
// platform is offscreen, has no OpenGL or rasterises OpenGL on the processor)
// and turns vertical scrolling over the picture into one wheel
// step of the active speed preset, pausing playback first. Clicks pass
// through to the views around it; overlays are sibling widgets above it.
class PlayerView : public QWidget
{
    Q_OBJECT

public:
    enum class RenderPath { automatic, openGL, software };

    // `configStore` may be null: the first default preset's wheel step is used.
    PlayerView(VideoStore *videoStore, ConfigStore *configStore, QWidget *parent = nullptr,
               RenderPath path = RenderPath::automatic);

    // The surface in use; null when the store's player draws nothing (a fake).
    QWidget *surface() const { return m_surface; }
    bool usesSoftwareRendering() const { return m_software; }

    // Whether a scroll with these deltas and modifiers is for the picture at
    // all: Control or Shift, or a mainly horizontal delta, pass it on.
    // Zero deltas are taken (swallowed) without doing anything.
    static bool takesScroll(double dx, double dy, Qt::KeyboardModifiers modifiers);
    // One wheel step: pauses, then moves forward for dy < 0 and backward for
    // dy > 0, by scrub (precise deltas) or step seek.
    static void handleScroll(VideoStore *videoStore, ConfigStore *configStore, double dy, bool precise);

    // Whether software rendering is chosen on this platform: the platform
    // draws offscreen, KADREL_SOFTWARE_VIDEO=1 asks for it, OpenGL is
    // unavailable, or OpenGL itself runs on the processor. The one place the
    // automatic choice is made; the OpenGL probe runs once per process.
    static bool prefersSoftwareRendering();
    // Starts that probe on a worker thread where the choice will need it, so the
    // driver loads while the window is built (main, right after the application).
    static void prepareRenderingChoice();
    // Before the application is made: where nothing will draw with OpenGL (no
    // graphics device, or software drawing asked for), Qt's X11 OpenGL
    // integration is left out, as it loads the driver only to ask it. True
    // when it was; restoreOpenGLIntegration() then takes the setting back
    // once the application exists, so that no program started from here
    // inherits it.
    static bool leaveOutUnusedOpenGL();
    static void restoreOpenGLIntegration();
    // Where software drawing is known without the OpenGL probe, makes the
    // surface for `player` ahead of the view (at start-up, before the window is
    // built), so that mpv decodes the first picture while the window is made;
    // the first view built over `player` takes it. None otherwise (the OpenGL
    // surface needs the window's own context). The caller deletes a surface
    // no view took (one without a parent) before the application ends.
    static QPointer<QWidget> prepareSurface(MpvPlayerBackend *player);
    // Whether an OpenGL renderer string (GL_RENDERER) names one of Mesa's
    // software rasterisers (llvmpipe, softpipe, swrast) or another rasteriser
    // that runs on the processor. Through one of these, mpv's OpenGL renderer
    // costs several times what its software renderer does for the same frames.
    static bool isSoftwareRasteriser(const QString &renderer);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<VideoStore> m_videoStore;
    QPointer<ConfigStore> m_configStore;
    QWidget *m_surface = nullptr;
    bool m_software = false;
};
