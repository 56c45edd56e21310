// Frame steps in the main window beside the same steps of a bare libmpv, on a
// 30 s 1080p25 H.264 clip with one keyframe every 10 s, in an X server. The
// steps go forward from 175 frames after a keyframe and back again, at the far
// end of a long group of pictures, where a step back decodes the most. For
// each player and direction: the processor time of the process per step and
// the time from the key to the step's frame on screen. The players take turns
// step by step, so that a busy machine weighs on both alike.
//
//   bench_framestepbench [--steps=20] [--rounds=3] [--gap-ms=400]
//
// A step counts as shown once the window's pixels on screen hold the frame
// stepped to: a thread of the benchmark reads a patch of each picture from
// the X server every few milliseconds and compares it with the patch that
// player showed for that frame after an exact seek to it, taken before the
// rounds. A repaint of the frame before, or a wrong frame, does not count.
// The application: the store's nextFrame() / previousFrame(), as the keys
// call them. mpv: a libmpv of its own in this process, drawing with its own
// X11 video output into a window beside the application's, as large as the
// application's picture, with the application's options where they weigh on
// a step (decoder threads, seek preroll, scaler), and "frame-step" /
// "frame-back-step", and for comparison its exact seeks to the frame before.
// Both players are in this process and each rests while the other steps; the
// reading thread's own processor time is left out. Also printed: how often
// the application painted the picture and its other widgets per step.
// Goals: forward within 2x mpv's processor time, backward within 1x, and the
// picture no later than mpv's.

#include "Player/MpvPlayerBackend.h"
#include "Stores/Video/VideoStore.h"
#include "Views/App/ReadyRootView.h"
#include "Views/Video/MpvSoftwareSurface.h"
#include "Views/Video/PlayerView.h"
#include "support/BenchSupport.h"
#include "support/WindowBench.h"

#include <mpv/client.h>
#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr double frameRate = 25;
constexpr int firstFrame = 175; // frames after the keyframe at 0 s

double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void idleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Where on screen a player's picture is looked at: an X window and a patch of
// it in its pixels.
struct Spot {
    quint32 window = 0;
    QRect patch;
};

// The red, green and blue bytes of a patch as the X server holds it; empty
// when it could not be read.
QByteArray readPatch(xcb_connection_t *connection, const Spot &spot)
{
    xcb_get_image_cookie_t cookie =
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, spot.window, qint16(spot.patch.x()),
                      qint16(spot.patch.y()), quint16(spot.patch.width()), quint16(spot.patch.height()), ~0u);
    xcb_get_image_reply_t *reply = xcb_get_image_reply(connection, cookie, nullptr);
    if (!reply)
        return {};
    const int length = xcb_get_image_data_length(reply);
    const uint8_t *data = xcb_get_image_data(reply);
    QByteArray rgb;
    // 32 bits a pixel at depth 24; the fourth byte means nothing.
    if (reply->depth == 24 && length >= spot.patch.width() * spot.patch.height() * 4) {
        rgb.resize(qsizetype(spot.patch.width()) * spot.patch.height() * 3);
        char *out = rgb.data();
        for (int i = 0; i < spot.patch.width() * spot.patch.height(); ++i) {
            *out++ = char(data[i * 4]);
            *out++ = char(data[i * 4 + 1]);
            *out++ = char(data[i * 4 + 2]);
        }
    }
    std::free(reply);
    return rgb;
}

// The same picture: every byte within a step or two of the other's (a
// scaler's rounding), on average well within one.
bool samePicture(const QByteArray &a, const QByteArray &b)
{
    if (a.isEmpty() || a.size() != b.size())
        return false;
    qint64 total = 0;
    int worst = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const int d = std::abs(int(quint8(a[i])) - int(quint8(b[i])));
        total += d;
        worst = std::max(worst, d);
    }
    return worst <= 8 && double(total) / double(a.size()) < 0.5;
}

// Reads the patch of one spot every 2 ms on a thread of its own, with its own
// connection to the X server, and notes when it first holds the picture
// expected. Counts its own processor time.
class PatchWatch
{
public:
    bool start()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (!m_connection || xcb_connection_has_error(m_connection))
            return false;
        m_thread = std::thread([this] { run(); });
        return true;
    }
    ~PatchWatch()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    // From now on, the time the spot first shows `picture` is noted.
    void expect(const Spot &spot, const QByteArray &picture)
    {
        std::lock_guard lock(m_mutex);
        m_spot = spot;
        m_expected = picture;
        m_shownAt = 0;
        m_changes = 0;
        m_last.clear();
    }
    // When the expected picture came (monotonic nanoseconds); 0: not yet.
    qint64 shownAt() const
    {
        std::lock_guard lock(m_mutex);
        return m_shownAt;
    }
    // Pictures the spot changed to since expect(), the expected one included.
    int changes() const
    {
        std::lock_guard lock(m_mutex);
        return m_changes;
    }
    void rest()
    {
        std::lock_guard lock(m_mutex);
        m_spot = Spot{};
    }
    double cpuSeconds() const { return double(m_cpuNs.load()) / 1e9; }

private:
    void run()
    {
        while (!m_stop) {
            Spot spot;
            {
                std::lock_guard lock(m_mutex);
                spot = m_spot;
            }
            if (spot.window != 0) {
                const QByteArray patch = readPatch(m_connection, spot);
                const qint64 at = monotonicNs();
                std::lock_guard lock(m_mutex);
                if (spot.window == m_spot.window && m_shownAt == 0 && !patch.isEmpty()) {
                    if (!m_last.isEmpty() && !samePicture(patch, m_last))
                        ++m_changes;
                    m_last = patch;
                    if (samePicture(patch, m_expected))
                        m_shownAt = at;
                }
            }
            timespec cpu{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
            m_cpuNs = qint64(cpu.tv_sec) * 1000000000 + cpu.tv_nsec;
            const timespec pause{0, 2000000};
            nanosleep(&pause, nullptr);
        }
    }

    xcb_connection_t *m_connection = nullptr;
    std::thread m_thread;
    std::atomic_bool m_stop = false;
    std::atomic<qint64> m_cpuNs = 0;
    mutable std::mutex m_mutex;
    Spot m_spot;
    QByteArray m_expected;
    QByteArray m_last;
    qint64 m_shownAt = 0;
    int m_changes = 0;
};

// Counts the paints of a widget.
class PaintCount : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Counts the paints of every widget of the application by its class, while on.
class PaintsByClass : public QObject
{
public:
    bool on = false;
    std::map<QByteArray, int> paints;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (on && event->type() == QEvent::Paint && watched->isWidgetType())
            ++paints[QByteArray(watched->metaObject()->className())];
        return QObject::eventFilter(watched, event);
    }
};

// A patch of the moving box of testsrc2 (it changes with every frame), in a
// picture of the clip's shape letterboxed into `area`.
QRect patchIn(QSize area)
{
    const double scale = std::min(area.width() / 1920.0, area.height() / 1080.0);
    const double width = 1920 * scale;
    const double height = 1080 * scale;
    const double left = (area.width() - width) / 2;
    const double top = (area.height() - height) / 2;
    return QRect(int(left + width * 0.68), int(top + height * 0.68), int(width * 0.1), int(height * 0.12));
}

double frameTime(int frame)
{
    return frame / frameRate;
}

struct Figures {
    std::vector<double> cpuMs;
    std::vector<double> pictureMs;
    std::vector<double> paints;  // of the surface per step (application only)
    std::vector<double> renders; // pictures mpv drew for the surface per step (application only)
    std::vector<double> changes; // pictures on screen per step, the one stepped to included
    int missed = 0;
};

void print(const char *what, const Figures &app, const Figures &mpv, double goal)
{
    const double appCpu = BenchSupport::median(app.cpuMs);
    const double mpvCpu = BenchSupport::median(mpv.cpuMs);
    std::printf("%s: application %.1f ms of CPU a step (rounds:", what, appCpu);
    for (double v : app.cpuMs)
        std::printf(" %.1f", v);
    std::printf("), mpv %.1f (rounds:", mpvCpu);
    for (double v : mpv.cpuMs)
        std::printf(" %.1f", v);
    std::printf("); ratio %.2f, goal within %.1f\n", mpvCpu > 0 ? appCpu / mpvCpu : 0.0, goal);
    const double appPicture = BenchSupport::median(app.pictureMs);
    const double mpvPicture = BenchSupport::median(mpv.pictureMs);
    std::printf("  step's frame on screen: application median %.0f ms, 90th percentile %.0f ms%s; mpv median %.0f ms, "
                "90th percentile %.0f ms%s; ratio %.2f\n",
                appPicture, BenchSupport::percentile(app.pictureMs, 0.9),
                app.missed ? qPrintable(QStringLiteral(" (%1 steps never showed their frame)").arg(app.missed)) : "",
                mpvPicture, BenchSupport::percentile(mpv.pictureMs, 0.9),
                mpv.missed ? qPrintable(QStringLiteral(" (%1 steps never showed their frame)").arg(mpv.missed)) : "",
                mpvPicture > 0 ? appPicture / mpvPicture : 0.0);
    std::printf("  per step: application %.1f paints of the picture, %.1f pictures drawn by mpv, %.1f pictures on "
                "screen; mpv %.1f pictures on screen\n",
                BenchSupport::median(app.paints), BenchSupport::median(app.renders), BenchSupport::median(app.changes),
                BenchSupport::median(mpv.changes));
}

// A bare libmpv drawing into a window of its own.
class BareMpv
{
public:
    BareMpv(const QString &clip, QWidget &window)
    {
        m_mpv = mpv_create();
        if (!m_mpv)
            return;
        const QByteArray wid = QByteArray::number(qulonglong(window.winId()));
        const char *options[][2] = {
            {"config", "no"},
            {"vo", "x11"},
            {"wid", wid.constData()},
            {"ao", "null"},
            {"pause", "yes"},
            {"keep-open", "always"},
            {"idle", "yes"},
            {"hr-seek", "default"},
            {"hr-seek-demuxer-offset", "0.5"},
            {"vd-lavc-threads", "4"},
            {"zimg-scaler", "bilinear"},
            {"zimg-dither", "no"},
            {"osd-level", "0"},
            {"osc", "no"},
            {"input-default-bindings", "no"},
            {"input-vo-keyboard", "no"},
            {"load-scripts", "no"},
            {"ytdl", "no"},
            {"load-stats-overlay", "no"},
            {"load-osd-console", "no"},
            {"load-auto-profiles", "no"},
            {"sub-auto", "no"},
            {"audio-file-auto", "no"},
        };
        for (const auto &option : options) {
            if (mpv_set_option_string(m_mpv, option[0], option[1]) < 0)
                std::fprintf(stderr, "bare mpv refused %s=%s\n", option[0], option[1]);
        }
        if (mpv_initialize(m_mpv) < 0) {
            mpv_terminate_destroy(m_mpv);
            m_mpv = nullptr;
            return;
        }
        const QByteArray file = clip.toUtf8();
        const char *load[] = {"loadfile", file.constData(), nullptr};
        mpv_command(m_mpv, load);
    }
    ~BareMpv()
    {
        if (m_mpv)
            mpv_terminate_destroy(m_mpv);
    }
    bool isValid() const { return m_mpv != nullptr; }

    // Waits (running the interface's events too) for an event of `type`.
    bool waitFor(mpv_event_id type, int timeoutMs)
    {
        bool seen = false;
        BenchSupport::processEventsUntil(
            [&] {
                while (mpv_event *event = mpv_wait_event(m_mpv, 0)) {
                    if (event->event_id == MPV_EVENT_NONE)
                        break;
                    seen = seen || event->event_id == type;
                }
                return seen;
            },
            timeoutMs);
        return seen;
    }
    void drain()
    {
        while (mpv_event *event = mpv_wait_event(m_mpv, 0)) {
            if (event->event_id == MPV_EVENT_NONE)
                break;
        }
    }
    bool seek(double t)
    {
        const QByteArray target = QByteArray::number(t, 'f', 6);
        const char *args[] = {"seek", target.constData(), "absolute+exact", nullptr};
        drain();
        return mpv_command_async(m_mpv, 0, args) >= 0 && waitFor(MPV_EVENT_PLAYBACK_RESTART, 10000);
    }
    void seekAsync(double t)
    {
        const QByteArray target = QByteArray::number(t, 'f', 6);
        const char *args[] = {"seek", target.constData(), "absolute+exact", nullptr};
        mpv_command_async(m_mpv, 0, args);
    }
    void command(const char *name)
    {
        const char *args[] = {name, nullptr};
        mpv_command_async(m_mpv, 0, args);
    }

private:
    mpv_handle *m_mpv = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    WindowBench bench(argc, argv);
    const WindowBenchHome &home = bench.home();

    int steps = 20;
    int rounds = 3;
    int gapMs = 400;
    BenchSupport::takeIntegerOption(argc, argv, "--steps=", 1, steps);
    BenchSupport::takeIntegerOption(argc, argv, "--rounds=", 1, rounds);
    BenchSupport::takeIntegerOption(argc, argv, "--gap-ms=", 0, gapMs);
    steps = std::min(steps, 70); // the steps stay within the group of pictures

    const std::optional<ToolLocator> &tools = bench.tools();
    if (!tools)
        return 1;
    const QString clip = home.filePath(QStringLiteral("steps1080p25.mp4"));
    if (!BenchSupport::runBareFFmpeg(*tools, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                              QStringLiteral("testsrc2=size=1920x1080:rate=25:duration=30"),
                                              QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-g"),
                                              QStringLiteral("250"), QStringLiteral("-keyint_min"),
                                              QStringLiteral("250"), QStringLiteral("-sc_threshold"),
                                              QStringLiteral("0"), QStringLiteral("-pix_fmt"),
                                              QStringLiteral("yuv420p"), clip})) {
        std::fprintf(stderr, "the clip could not be made\n");
        return 1;
    }

    // The application: its main window with the clip open, its sound played to nothing.
    MpvPlayerBackend::Options playerOptions;
    playerOptions.audioOutput = QStringLiteral("null");
    BenchMainWindow window(*tools, home, QSize(1600, 900), playerOptions);
    MpvPlayerBackend *player = window.player();
    VideoStore *video = window.video();
    MpvSoftwareSurface *surface = window.surface();
    if (!surface) {
        std::fprintf(stderr, "the application does not draw with the software surface here\n");
        return 1;
    }
    auto load = video->loadVideo(clip);
    if (!BenchSupport::processEventsUntil([&] { return player->isItemLoaded() && surface->shownFrames() > 0; },
                                          60000)) {
        std::fprintf(stderr, "the application did not show the clip\n");
        return 1;
    }
    BenchSupport::processEventsUntil([&] { return !video->isLoading(); }, 30000);
    BenchSupport::processEventsUntil([&] { return window.isSettled() && video->frameIndex() != nullptr; }, 60000);
    idleFor(1000);
    const QSize pictureSize = surface->size();
    PaintCount paints;
    surface->installEventFilter(&paints);
    PaintsByClass widgetPaints;
    qApp->installEventFilter(&widgetPaints);

    // The bare mpv's window: beside the application's when the screen has
    // room, otherwise partly under it, with the patch looked at in view.
    QWidget host;
    host.setWindowTitle(QStringLiteral("bare mpv"));
    host.setAttribute(Qt::WA_NativeWindow);
    host.setAttribute(Qt::WA_OpaquePaintEvent);
    host.setAttribute(Qt::WA_NoSystemBackground);
    host.resize(pictureSize);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int appRight = window.root().frameGeometry().right() + 1;
    const bool besides = screen.width() >= appRight + pictureSize.width() + 20;
    const int hostLeft = besides ? appRight + 20 : std::max(0, appRight + 10 - patchIn(pictureSize).x());
    if (hostLeft + patchIn(pictureSize).right() >= screen.width()) {
        std::fprintf(stderr, "the screen is too small for both pictures\n");
        return 1;
    }
    host.move(hostLeft, 0);
    host.show();
    BenchSupport::processEventsUntil([&] { return host.isVisible(); }, 5000);
    window.root().raise();
    BareMpv mpv(clip, host);
    if (!mpv.isValid() || !mpv.waitFor(MPV_EVENT_PLAYBACK_RESTART, 30000)) {
        std::fprintf(stderr, "the bare libmpv did not open the clip\n");
        return 1;
    }

    const Spot appSpot{quint32(window.root().winId()),
                       patchIn(pictureSize).translated(surface->mapTo(&window.root(), QPoint(0, 0)))};
    const Spot mpvSpot{quint32(host.winId()), patchIn(pictureSize)};
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    PatchWatch watch;
    if (!connection || xcb_connection_has_error(connection) || !watch.start()) {
        std::fprintf(stderr, "the X server could not be read\n");
        return 1;
    }

    // The application, sought to `frame`, has landed there and said so (it
    // reports the position once after each seek), and rests.
    const auto appSeek = [&](int frame) {
        const double t = frameTime(frame);
        bool landed = false;
        const QMetaObject::Connection reports =
            QObject::connect(player, &PlayerBackend::periodicTime,
                             [&](double at) { landed = std::abs(at - t) < 1e-3; });
        video->seekTo(t);
        BenchSupport::processEventsUntil([&] { return landed && !player->isReportingTime(); }, 30000);
        QObject::disconnect(reports);
        idleFor(400);
    };

    // Each player's picture of each frame the steps reach, after an exact seek there.
    std::vector<QByteArray> appFrames(std::size_t(steps) + 1);
    std::vector<QByteArray> mpvFrames(std::size_t(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        appSeek(firstFrame + i);
        appFrames[std::size_t(i)] = readPatch(connection, appSpot);
    }
    for (int i = 0; i <= steps; ++i) {
        mpv.seek(frameTime(firstFrame + i));
        idleFor(400);
        mpvFrames[std::size_t(i)] = readPatch(connection, mpvSpot);
    }
    for (int i = 1; i <= steps; ++i) {
        if (samePicture(appFrames[std::size_t(i)], appFrames[std::size_t(i - 1)])
            || samePicture(mpvFrames[std::size_t(i)], mpvFrames[std::size_t(i - 1)])) {
            std::fprintf(stderr, "frames %d and %d look alike in the patch compared\n", firstFrame + i - 1,
                         firstFrame + i);
            return 1;
        }
    }

    std::printf("main window 1600x900, picture %dx%d (software surface), bare libmpv (vo=x11) in a window of the same "
                "size %s; 1080p25 H.264 clip of 30 s, a keyframe every 10 s; %d steps each way between frames %d and "
                "%d (%.2f-%.2f s), %d ms apart, %d rounds; load average %s on %d processors\n",
                pictureSize.width(), pictureSize.height(), besides ? "beside it" : "partly under it", steps, firstFrame,
                firstFrame + steps, frameTime(firstFrame), frameTime(firstFrame + steps), gapMs, rounds,
                BenchSupport::loadAverage().constData(), QThread::idealThreadCount());

    // One player's part in a run of steps: `press` steps once, to `frame`;
    // a step is shown once `spot` holds frames[i] for the step to frame i.
    struct Side {
        Figures *into;
        Spot spot;
        const std::vector<QByteArray> *frames;
        std::function<void(bool, int)> press;
        bool application;
        double cpuSeconds = 0;
        int paints = 0;
        int renders = 0;
        std::vector<double> changes{};
    };
    // Takes the steps of one direction, the players taking turns step by
    // step, so that a machine whose load changes weighs on them alike. Each
    // step's processor time is counted from its key until the next player's;
    // the player not stepping rests meanwhile.
    const auto takeSteps = [&](bool forward, std::vector<Side> sides) {
        for (int i = 0; i < steps; ++i) {
            const std::size_t target = std::size_t(forward ? i + 1 : steps - 1 - i);
            for (Side &side : sides) {
                watch.expect(side.spot, (*side.frames)[target]);
                idleFor(5); // a reading of the picture before the key
                const double cpuBefore = ownCpuSeconds() - watch.cpuSeconds();
                const int paintsBefore = paints.paints;
                const int rendersBefore = surface->renderedFrames();
                const qint64 pressed = monotonicNs();
                side.press(forward, firstFrame + int(target));
                if (BenchSupport::processEventsUntil([&] { return watch.shownAt() != 0; }, 5000))
                    side.into->pictureMs.push_back(double(watch.shownAt() - pressed) / 1e6);
                else
                    ++side.into->missed;
                // What follows the picture (a redraw, the playhead's report) belongs to the step too.
                const double left = gapMs - double(monotonicNs() - pressed) / 1e6;
                idleFor(std::max(200, int(left)));
                side.changes.push_back(watch.changes());
                watch.rest();
                mpv.drain();
                side.cpuSeconds += ownCpuSeconds() - watch.cpuSeconds() - cpuBefore;
                side.paints += paints.paints - paintsBefore;
                side.renders += surface->renderedFrames() - rendersBefore;
            }
        }
        for (Side &side : sides) {
            side.into->cpuMs.push_back(side.cpuSeconds * 1000 / steps);
            side.into->changes.push_back(BenchSupport::median(side.changes));
            if (side.application) {
                side.into->paints.push_back(double(side.paints) / steps);
                side.into->renders.push_back(double(side.renders) / steps);
            }
        }
    };
    const auto appPress = [&](bool forward, int) { forward ? video->nextFrame() : video->previousFrame(); };
    const auto mpvPress = [&](bool forward, int) { mpv.command(forward ? "frame-step" : "frame-back-step"); };
    // mpv sought exactly to the frame before, as the application does once it knows the frames' times.
    const auto mpvSeekPress = [&](bool, int frame) { mpv.seekAsync(frameTime(frame)); };

    // What the process costs at rest over as long as a run of steps.
    const double restBefore = ownCpuSeconds() - watch.cpuSeconds();
    idleFor(steps * gapMs);
    const double restMs = (ownCpuSeconds() - watch.cpuSeconds() - restBefore) * 1000 / steps;

    Figures appForward, appBackward, mpvForward, mpvBackward, mpvSoughtBack;
    int appSeeks = 0; // exact seeks the application sent for its steps
    for (int round = 0; round < rounds; ++round) {
        appSeek(firstFrame);
        mpv.seek(frameTime(firstFrame));
        idleFor(400);
        const int seeksBefore = player->exactSeekCount();
        widgetPaints.on = true;
        takeSteps(true, {Side{&appForward, appSpot, &appFrames, appPress, true},
                         Side{&mpvForward, mpvSpot, &mpvFrames, mpvPress, false}});
        idleFor(400);
        takeSteps(false, {Side{&appBackward, appSpot, &appFrames, appPress, true},
                          Side{&mpvBackward, mpvSpot, &mpvFrames, mpvPress, false}});
        widgetPaints.on = false;
        appSeeks += player->exactSeekCount() - seeksBefore;
        idleFor(400);
        // Once more back, beside mpv's exact seeks to the frame before.
        appSeek(firstFrame + steps);
        mpv.seek(frameTime(firstFrame + steps));
        idleFor(400);
        takeSteps(false, {Side{&appBackward, appSpot, &appFrames, appPress, true},
                          Side{&mpvSoughtBack, mpvSpot, &mpvFrames, mpvSeekPress, false}});
        idleFor(400);
    }

    std::printf("at rest the process takes %.2f ms of CPU per step's time\n", restMs);
    print("forward", appForward, mpvForward, 2.0);
    print("backward", appBackward, mpvBackward, 1.0);
    std::printf("  mpv sought exactly to the frame before instead: %.1f ms of CPU a step (rounds:",
                BenchSupport::median(mpvSoughtBack.cpuMs));
    for (double v : mpvSoughtBack.cpuMs)
        std::printf(" %.1f", v);
    std::printf("), frame on screen median %.0f ms, 90th percentile %.0f ms%s\n",
                BenchSupport::median(mpvSoughtBack.pictureMs), BenchSupport::percentile(mpvSoughtBack.pictureMs, 0.9),
                mpvSoughtBack.missed
                    ? qPrintable(QStringLiteral(" (%1 steps never showed their frame)").arg(mpvSoughtBack.missed))
                    : "");
    std::printf("  exact seeks the application sent in the first two runs of each round (%d steps): %d\n",
                2 * steps * rounds, appSeeks);
    std::printf("widgets the application painted per step, the first two runs of each round:");
    for (const auto &[name, count] : widgetPaints.paints)
        std::printf(" %s %.1f", name.constData(), double(count) / (2.0 * steps * rounds));
    std::printf("\n");
    std::printf("load average at the end %s\n", BenchSupport::loadAverage().constData());
    xcb_disconnect(connection);
    surface->removeEventFilter(&paints);
    qApp->removeEventFilter(&widgetPaints);
    return 0;
}
