#pragma once

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSize>

#include <atomic>

class QThread;

struct mpv_render_context;

// Draws the frames of a software render context on a thread of its own: mpv
// converts and scales each picture into an image there (and the picture is
// turned there when it must be), so the interface thread only puts finished
// images on screen.
//
// mpv's render loop is kept as its video output expects it: the drawing waits
// for the frame's display time (mpv's video output releases it then), each
// image is handed over as soon as it is drawn, and once it has reached the
// screen the surface says so (frameShown), which mpv's video output waits for
// before it sends the next frame. At most one image is on its way to the
// screen, so two images serve in turn without copying or allocating. A
// picture drawn again with the same pixels as the one on screen is not handed
// over: the screen already shows it.
//
// Lives on its own thread from start() to stop(); every mpv_render_* call for
// the context is made on that thread while it runs.
class MpvSoftwareRenderer : public QObject
{
    Q_OBJECT

public:
    // What to draw: the image's size in device pixels, its device pixel
    // ratio, and how far to turn mpv's upright picture clockwise.
    struct Target {
        QSize size;
        qreal devicePixelRatio = 1;
        int rotation = 0; // 0, 90, 180 or 270
        friend bool operator==(const Target &, const Target &) = default;
    };

    MpvSoftwareRenderer();
    ~MpvSoftwareRenderer() override;

    // Starts the thread drawing `context`, whose update notices reach this
    // object's frameReady (those sent before are taken along).
    void start(mpv_render_context *context);
    // Ends the thread once the drawing under way is done; the context may be
    // freed afterwards.
    void stop();

    // Any thread. A new target draws what mpv holds again.
    void setTarget(const Target &target);
    // Any thread: draws what mpv holds now, even without a notice of a new frame.
    void redraw();
    // Any thread: the last image handed over has reached the screen (or will
    // not: the surface cannot be seen).
    void frameShown();

    // Pictures mpv has drawn, and those of them handed over (each differs
    // from the one before it).
    int renderedFrames() const { return m_rendered.load(); }
    int handedPictures() const { return m_pictures.load(); }

Q_SIGNALS:
    // Sent from the drawing thread with each picture drawn that differs from
    // the one handed over before it.
    void frameDrawn(const QImage &image);

private:
    // Called through the context's update notice.
    Q_INVOKABLE void frameReady();
    Q_INVOKABLE void redrawNow();
    Q_INVOKABLE void reportSwap();
    void draw();
    // An image of `size` nobody else holds.
    QImage &freeImage(QSize size);

    mpv_render_context *m_context = nullptr;
    QThread *m_thread = nullptr;
    mutable QMutex m_mutex;
    Target m_target;
    std::atomic_bool m_redrawAsked = false;
    std::atomic_int m_rendered = 0;
    std::atomic_int m_pictures = 0;
    // Drawing thread only.
    QImage m_images[2];
    QImage m_unturned;
    // The image handed over last, the picture on screen (shared with the
    // surface, so it is never drawn into).
    QImage m_handed;
};
