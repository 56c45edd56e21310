#pragma once

#include "Views/Video/MpvRenderContext.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class MpvPlayerBackend;
class MpvSoftwareRenderer;

// Shows the player's frames drawn by libmpv's software renderer: for headless
// runs, screenshots, machines without OpenGL and those whose OpenGL runs on
// the processor.
//
// mpv converts and scales each picture once, on a thread of its own (see
// MpvSoftwareRenderer), straight into an image of the widget's size in device
// pixels that the window's backing store takes as a plain copy (opaque 32-bit
// RGB); here the finished image is only copied to the
// screen, in the same repaint as whatever else the frame moves (the playhead
// is reported with the picture). The OpenGL surface costs several times as
// much where OpenGL itself runs on the processor. The picture is turned by
// the renderer (the file's own rotation and the user's), as mpv's software
// renderer cannot turn it.
class MpvSoftwareSurface : public QWidget
{
    Q_OBJECT

public:
    explicit MpvSoftwareSurface(MpvPlayerBackend *player, QWidget *parent = nullptr);
    // The player turns pictures itself again.
    ~MpvSoftwareSurface() override;

    // The last frame drawn (for tests and screenshots).
    QImage frame() const { return m_frame; }
    // Frames mpv has drawn into an image.
    int renderedFrames() const;
    // Of those, the pictures handed over to be painted: each differs from
    // the one before it (a frame drawn again is not painted again).
    int drawnPictures() const;
    // Frames of the video put on screen: paints that showed a frame not shown before.
    int shownFrames() const { return m_shownFrames; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void takeFrame(const QImage &image);
    // Tells the renderer the size, pixel ratio and turn to draw.
    void updateTarget();
    void shutDown();

    QPointer<MpvPlayerBackend> m_player;
    MpvRenderContext m_context;
    MpvSoftwareRenderer *m_renderer = nullptr;
    QImage m_frame;
    int m_shownFrames = 0;
    bool m_frameShown = true;
};
