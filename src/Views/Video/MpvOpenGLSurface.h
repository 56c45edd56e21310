#pragma once

#include "Views/Video/MpvRenderContext.h"

#include <QOpenGLWidget>
#include <QPointer>

class MpvPlayerBackend;

// Draws the player's frames with libmpv's OpenGL render API into the
// widget's framebuffer. mpv scales the frame to fit, keeps its aspect and
// applies the rotation.
class MpvOpenGLSurface : public QOpenGLWidget
{
    Q_OBJECT

public:
    explicit MpvOpenGLSurface(MpvPlayerBackend *player, QWidget *parent = nullptr);
    ~MpvOpenGLSurface() override;

    // Frames of the video drawn into the widget (for benchmarks).
    int renderedFrames() const { return m_renderedFrames; }

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    Q_INVOKABLE void frameReady();

    QPointer<MpvPlayerBackend> m_player;
    MpvRenderContext m_context;
    bool m_newFrame = false;
    int m_renderedFrames = 0;
};
