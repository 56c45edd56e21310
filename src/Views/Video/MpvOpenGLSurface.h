#pragma once

#include <QOpenGLWidget>
#include <QPointer>

struct mpv_render_context;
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

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    Q_INVOKABLE void frameReady();
    void freeContext();

    QPointer<MpvPlayerBackend> m_player;
    mpv_render_context *m_context = nullptr;
};
