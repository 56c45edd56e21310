#pragma once

#include "Views/Video/MpvRenderContext.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class MpvPlayerBackend;

// Draws the player's frames with libmpv's software renderer into an image
// painted by the widget: for headless runs, screenshots, machines without
// OpenGL and those whose OpenGL runs on the processor.
//
// Each frame mpv announces is rendered and painted at once, straight into an
// image of the widget's size in device pixels in a format the window's
// backing store blends without converting (32-bit premultiplied ARGB): mpv
// converts and scales the decoded picture once, and painting is a copy. The OpenGL surface costs
// several times as much where OpenGL itself runs on the processor. The
// picture is turned here (the file's own rotation and the user's), as mpv's
// software renderer cannot turn it.
class MpvSoftwareSurface : public QWidget
{
    Q_OBJECT

public:
    explicit MpvSoftwareSurface(MpvPlayerBackend *player, QWidget *parent = nullptr);
    // The player turns pictures itself again.
    ~MpvSoftwareSurface() override;

    // The last frame drawn (for tests and screenshots).
    QImage frame() const { return m_frame; }
    // Frames mpv has drawn into the image.
    int renderedFrames() const { return m_renderedFrames; }
    // Frames of the video put on screen: paints that showed a frame not shown before.
    int shownFrames() const { return m_shownFrames; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Q_INVOKABLE void frameReady();
    // Draws mpv's current frame into the image; false when nothing was drawn.
    bool render();

    QPointer<MpvPlayerBackend> m_player;
    MpvRenderContext m_context;
    QImage m_frame;
    // mpv's upright picture while the shown one is turned.
    QImage m_unturned;
    int m_renderedFrames = 0;
    int m_shownFrames = 0;
    bool m_frameShown = true;
};
