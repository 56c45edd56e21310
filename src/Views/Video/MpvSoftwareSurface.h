#pragma once

#include "Views/Video/MpvRenderContext.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class MpvPlayerBackend;

// Draws the player's frames with libmpv's software renderer into an image
// painted by the widget: for headless runs, screenshots and machines without
// OpenGL.
class MpvSoftwareSurface : public QWidget
{
    Q_OBJECT

public:
    explicit MpvSoftwareSurface(MpvPlayerBackend *player, QWidget *parent = nullptr);

    // The last frame drawn (for tests and screenshots).
    QImage frame() const { return m_frame; }
    int renderedFrames() const { return m_renderedFrames; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Q_INVOKABLE void frameReady();
    void render();

    QPointer<MpvPlayerBackend> m_player;
    MpvRenderContext m_context;
    QImage m_frame;
    int m_renderedFrames = 0;
};
