/*
 * Chooses how the video is drawn, keeps the chosen surface as a child that fills the view, and
 * turns wheel movement into seeking. The choice runs from cheap to costly tests: platform name and
 * environment, then the presence of a graphics device, then the OpenGL renderer's name. The static
 * functions prepare it ahead of the first view, by starting the probe or by making a software
 * surface that the constructor later takes over.
 */
#include "Views/Video/PlayerView.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/ScrollAxis.h"
#include "DesignSystem/VerticalScrollRegionArbiter.h"
#include "Foundation/AppLog.h"
#include "Foundation/TimeUtils.h"
#include "Models/Config/SpeedPreset.h"
#include "Platform/GraphicsDevices.h"
#include "Player/MpvPlayerBackend.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Video/VideoStore.h"
#include "Views/Video/MpvOpenGLSurface.h"
#include "Views/Video/MpvSoftwareSurface.h"
#include "Views/Video/OpenGLRendererProbe.h"

#include <QGuiApplication>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>
#include <optional>
#include <utility>

namespace {

// The user asked for software drawing.
bool softwareAskedFor()
{
    return qEnvironmentVariableIntValue("KADREL_SOFTWARE_VIDEO") == 1;
}

// Software without asking OpenGL: the platform draws offscreen, or the user asked for it.
bool softwareWithoutProbe()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return true;
    return softwareAskedFor();
}

// Without a graphics device OpenGL could only rasterise on the processor:
// known without loading a driver to ask.
bool noGraphicsDevice()
{
    // The static initialiser runs once, so the device is looked up, and its absence logged, a
    // single time.
    static const bool none = [] {
        const bool absent = !GraphicsDevices::present();
        if (absent)
            qCInfo(AppLog::video) << "no graphics device: the video is drawn by the software renderer";
        return absent;
    }();
    return none;
}

// The surface made ahead of the first view, and the player it draws.
struct PreparedSurface {
    // Both are guarded because either object may be deleted before a view takes the surface; the
    // pointer then reads as null.
    QPointer<MpvSoftwareSurface> surface;
    QPointer<MpvPlayerBackend> player;
};

PreparedSurface &prepared()
{
    static PreparedSurface instance;
    return instance;
}

} // namespace

PlayerView::PlayerView(VideoStore *videoStore, ConfigStore *configStore, QWidget *parent, RenderPath path)
    : QWidget(parent)
    , m_videoStore(videoStore)
    , m_configStore(configStore)
{
    // Qt no longer clears the background, so paintEvent() has to fill the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
    // With another kind of player, or none, no surface is made: the view paints the plain canvas
    // and m_surface stays null.
    auto *mpv = videoStore ? qobject_cast<MpvPlayerBackend *>(videoStore->player()) : nullptr;
    if (mpv && mpv->isValid()) {
        m_software = path == RenderPath::software || (path == RenderPath::automatic && prefersSoftwareRendering());
        PreparedSurface &ahead = prepared();
        // A surface is tied to the mpv handle of the player it was made with, so it serves only
        // that player. Taking it empties the slot, and a second view makes its own.
        if (m_software && ahead.surface && ahead.player == mpv) {
            m_surface = std::exchange(ahead.surface, nullptr);
            m_surface->setParent(this);
            // Changing the parent hides a widget, so it must be shown again.
            m_surface->show();
        } else if (m_software) {
            m_surface = new MpvSoftwareSurface(mpv, this);
        } else
            m_surface = new MpvOpenGLSurface(mpv, this);
        // The surface never takes the pointer: clicks and scrolls reach this view
        // and the views of the player area.
        m_surface->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_surface->setGeometry(rect());
    }
}

bool PlayerView::isSoftwareRasteriser(const QString &renderer)
{
    // Mesa: "llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software
    // Rasterizer" (swrast); also Microsoft's "GDI Generic" and SwiftShader.
    static const char *const names[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader",
                                        "gdi generic"};
    // The names above are in lower case, so "Software Rasterizer" matches only once it is lowered
    // too.
    const QString lower = renderer.toLower();
    for (const char *name : names) {
        if (lower.contains(QLatin1String(name)))
            return true;
    }
    return false;
}

namespace {

const char kGlIntegration[] = "QT_XCB_GL_INTEGRATION";

} // namespace

bool PlayerView::leaveOutUnusedOpenGL()
{
    // A value set from outside is left alone. The result is true only when the variable was set
    // here, which is when restoreOpenGLIntegration() may remove it without losing that outside
    // value.
    if (qEnvironmentVariableIsSet(kGlIntegration))
        return false;
    if (!softwareAskedFor() && !noGraphicsDevice())
        return false;
    // Qt's xcb platform plugin must find this before it sets up OpenGL, so the tests above do
    // without the platform name, which needs the application.
    qputenv(kGlIntegration, "none");
    return true;
}

void PlayerView::restoreOpenGLIntegration()
{
    qunsetenv(kGlIntegration);
}

void PlayerView::prepareRenderingChoice()
{
    // The reverse of the test in prepareSurface(): where the answer is already known, no driver is
    // loaded to ask for it.
    if (!softwareWithoutProbe() && !noGraphicsDevice())
        OpenGLRendererProbe::start();
}

QPointer<QWidget> PlayerView::prepareSurface(MpvPlayerBackend *player)
{
    // Only where the choice is known without waiting for the OpenGL probe.
    if (!player || !player->isValid() || prepared().surface || !(softwareWithoutProbe() || noGraphicsDevice()))
        return nullptr;
    // Never shown on its own: the first view takes it as a child.
    auto *surface = new MpvSoftwareSurface(player);
    // Until a view adopts the surface it has no parent to delete it.
    prepared() = PreparedSurface{surface, player};
    return surface;
}

bool PlayerView::prefersSoftwareRendering()
{
    // Comes first because the probe below may have to wait for its worker thread.
    if (softwareWithoutProbe() || noGraphicsDevice())
        return true;
    static const bool software = [] {
        const std::optional<QString> renderer = OpenGLRendererProbe::renderer();
        if (!renderer) {
            qCInfo(AppLog::video) << "no OpenGL: the video is drawn by the software renderer";
            return true;
        }
        const bool rasteriser = isSoftwareRasteriser(*renderer);
        qCInfo(AppLog::video).noquote() << "OpenGL renderer" << *renderer << "- the video is drawn by the"
                                        << (rasteriser ? "software renderer" : "OpenGL renderer");
        return rasteriser;
    }();
    return software;
}

void PlayerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_surface)
        m_surface->setGeometry(rect());
}

void PlayerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::canvas());
}

bool PlayerView::takesScroll(double dx, double dy, Qt::KeyboardModifiers modifiers)
{
    // Ctrl stands in for Command: Ctrl- and Shift-scrolls belong to zooming and panning.
    if (modifiers & (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    // An undecided direction counts as taken too: wheelEvent() then accepts the event without
    // seeking, so it does not reach the parent.
    return ScrollAxis::dominant(dx, dy, ScrollAxis::kHysteresis) != ScrollAxis::Dominant::horizontal;
}

void PlayerView::handleScroll(VideoStore *videoStore, ConfigStore *configStore, double dy, bool precise)
{
    if (!videoStore || !videoStore->videoInfoRef())
        return;
    if (dy == 0 || !std::isfinite(dy))
        return;
    if (videoStore->isPlaying())
        videoStore->togglePlay();
    const Step step = configStore ? configStore->activeSpeedPreset().wheel : SpeedPreset::defaultPresets().first().wheel;
    const double frameDuration = TimeUtils::calculateFrameDuration(videoStore->videoInfoRef()->frameRate);
    // Put this way round, the test turns away NaN as well as zero and negative values.
    if (!(frameDuration > 0))
        return;
    double amount = step.amount;
    // With a frame duration of 0.04, a step of 2 frames becomes 0.08; a step in another unit is
    // used as it stands.
    if (step.unit == TimeAdjustmentUnit::frames)
        amount *= frameDuration;
    if (!std::isfinite(amount))
        return;
    // Only the sign of dy counts, so each event moves by one step however far it scrolled. From
    // 0.05 with an amount of 0.08, scrolling back gives -0.03, which becomes 0; scrolling forward
    // gives 0.13, or the duration if that is less.
    double target = 0;
    if (dy < 0) {
        target = std::min(videoStore->currentTime() + amount, videoStore->duration());
    } else {
        target = videoStore->currentTime() - amount;
        if (!(target > 0))
            target = 0;
    }
    if (precise)
        videoStore->scrub(target);
    else
        videoStore->stepSeek(target);
}

void PlayerView::wheelEvent(QWheelEvent *event)
{
    // Devices that report pixels, such as touchpads, scrub; a wheel that reports only angles takes
    // step seeks.
    const bool precise = !event->pixelDelta().isNull();
    const QPointF delta = precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta());
    // Qt's deltas are positive away from the user, like the platform's scroll deltas.
    const double dx = delta.x();
    const double dy = delta.y();
    if (!takesScroll(dx, dy, event->modifiers())) {
        event->ignore();
        return;
    }
    if (QWidget *top = window()) {
        // The arbiter is asked in window coordinates. Over one of its regions the event is
        // ignored, so that it travels on to the parent instead of seeking.
        const QPoint inWindow = mapTo(top, event->position().toPoint());
        if (VerticalScrollRegionArbiter::contains(top, inWindow)) {
            event->ignore();
            return;
        }
    }
    event->accept();
    if (ScrollAxis::dominant(dx, dy, ScrollAxis::kHysteresis) == ScrollAxis::Dominant::none)
        return;
    handleScroll(m_videoStore, m_configStore, dy, precise);
}
