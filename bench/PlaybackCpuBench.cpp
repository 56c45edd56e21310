// Processor time of playing a 1080p25 clip through each of the player's two
// surfaces, and how many of its frames reach the screen, beside a bare
// `ffmpeg -i clip -f null -` run as the floor: decoding alone. The goals for
// the surface the application chooses: within 1.5 times the floor and 1.2
// times mpv, with every frame shown.
//
// Runs in an X server: without DISPLAY the program starts itself again under
// xvfb-run (the Xvfb server draws OpenGL with Mesa's llvmpipe, as a machine
// without a graphics processor does).
//
// Beside them, when it is installed, the mpv player with its plain X11 output
// on the same clip in a window of the same size.
//
// The bare surfaces only: what the whole main window costs while it plays,
// with every view that moves with the playhead, is measured beside mpv by
// bench_windowplaybackbench.
//
//   bench_playbackcpubench [--seconds=12] [--width=1280] [--height=720] [--software-only=1]
//                          [--mpv=name=value ...]

#include "Player/MpvPlayerBackend.h"
#include "support/BenchSupport.h"
#include "support/MpvProperties.h"
#include "support/XServer.h"
#include "Views/Video/MpvOpenGLSurface.h"
#include "Views/Video/MpvSoftwareSurface.h"
#include "Views/Video/PlayerView.h"

#include <mpv/client.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr double kFrameRate = 25.0;

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}


QString openGLRenderer()
{
    QOpenGLContext context;
    QOffscreenSurface surface;
    if (!context.create())
        return QStringLiteral("(none)");
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return QStringLiteral("(none)");
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    QString renderer = name ? QString::fromUtf8(name) : QString();
    context.doneCurrent();
    return renderer;
}

struct Figures {
    double cpuPerSecond = 0; // processor seconds per second of playback
    double played = 0;       // seconds of the clip played
    int framesShown = 0;
    int framesRendered = 0;
    qint64 mpvDropped = 0;   // frames mpv's video output dropped
};

qint64 mpvCount(MpvPlayerBackend &player, const char *property)
{
    qint64 value = 0;
    if (mpv_get_property(player.handle(), property, MPV_FORMAT_INT64, &value) < 0)
        return 0;
    return value;
}

std::optional<Figures> play(const QString &clip, bool software, QSize size, const QStringList &mpvOptions)
{
    MpvPlayerBackend::Options options;
    options.audioOutput = QStringLiteral("null");
    MpvPlayerBackend player(options);
    if (!player.isValid())
        return std::nullopt;
    MpvProperties::set(player.handle(), mpvOptions);

    QWidget window;
    window.setWindowTitle(software ? QStringLiteral("software") : QStringLiteral("OpenGL"));
    window.resize(size);
    QWidget *surface = software ? static_cast<QWidget *>(new MpvSoftwareSurface(&player, &window))
                                : static_cast<QWidget *>(new MpvOpenGLSurface(&player, &window));
    surface->setGeometry(window.rect());
    window.show();
    const auto rendered = [&] {
        if (auto *s = qobject_cast<MpvSoftwareSurface *>(surface))
            return s->renderedFrames();
        return static_cast<MpvOpenGLSurface *>(surface)->renderedFrames();
    };
    const auto shown = [&] {
        if (auto *s = qobject_cast<MpvSoftwareSurface *>(surface))
            return s->shownFrames();
        return static_cast<MpvOpenGLSurface *>(surface)->renderedFrames();
    };

    player.replaceCurrentItem(clip);
    if (!BenchSupport::processEventsUntil([&] { return player.isItemLoaded() && shown() > 0; }, 20000))
        return std::nullopt;
    // Settle: the first frame is up and nothing else is pending.
    BenchSupport::processEventsUntil([] { return false; }, 300);

    const double startPosition = player.currentTime();
    const int startFrames = shown();
    const int startRendered = rendered();
    const qint64 startDropped = mpvCount(player, "frame-drop-count");
    const double startCpu = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer wall;
    wall.start();
    player.play();
    // Until the playhead has moved, then until mpv holds the last frame at the end and it stops.
    BenchSupport::processEventsUntil([&] { return player.currentTime() > startPosition + 0.5; }, 20000);
    BenchSupport::processEventsUntil([&] { return !player.isReportingTime(); }, 120000);
    const double elapsed = BenchSupport::secondsSince(wall);
    const double cpu = cpuSeconds(RUSAGE_SELF) - startCpu;

    Figures f;
    f.cpuPerSecond = cpu / elapsed;
    f.played = player.currentTime() - startPosition;
    f.framesShown = shown() - startFrames;
    f.framesRendered = rendered() - startRendered;
    f.mpvDropped = mpvCount(player, "frame-drop-count") - startDropped;
    return f;
}

// The mpv player on the same clip, drawing with its plain X11 output into a
// window of the same size, without sound; none when mpv is not installed.
// Its processor time is that of the whole run over the clip's length.
std::optional<Figures> playInMpv(const QString &folder, const QString &clip, int seconds, QSize size)
{
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    if (mpv.isEmpty())
        return std::nullopt;
    // Reports the frames mpv's video output dropped, as it ends.
    const QString script = QDir(folder).filePath(QStringLiteral("count.lua"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly))
        return std::nullopt;
    file.write("local dropped = 0\n"
               "mp.observe_property('frame-drop-count', 'number', function(_, v) if v then dropped = v end end)\n"
               "mp.register_event('shutdown', function() io.stdout:write('dropped=' .. dropped .. '\\n') end)\n");
    file.close();
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    process.start(mpv, {QStringLiteral("--no-config"), QStringLiteral("--vo=x11"), QStringLiteral("--ao=null"),
                        QStringLiteral("--really-quiet"),
                        QStringLiteral("--geometry=%1x%2").arg(size.width()).arg(size.height()),
                        QStringLiteral("--script=") + script, clip});
    if (!process.waitForFinished(seconds * 20000) || process.exitCode() != 0)
        return std::nullopt;
    const QByteArray out = process.readAllStandardOutput();
    const qsizetype at = out.lastIndexOf("dropped=");
    Figures f;
    f.played = seconds;
    f.cpuPerSecond = (cpuSeconds(RUSAGE_CHILDREN) - before) / seconds;
    f.mpvDropped = at < 0 ? 0 : out.mid(at + 8).trimmed().toLongLong();
    f.framesShown = int(seconds * kFrameRate - f.mpvDropped);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    XServer::ensure(argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    BenchSupport::silenceLogs("com.kadrel.app.*.info=false");

    int seconds = 12;
    int width = 1280;
    int height = 720;
    BenchSupport::takeIntegerOption(argc, argv, "--seconds=", 2, seconds);
    BenchSupport::takeIntegerOption(argc, argv, "--width=", 16, width);
    BenchSupport::takeIntegerOption(argc, argv, "--height=", 16, height);
    int softwareOnly = 0;
    BenchSupport::takeIntegerOption(argc, argv, "--software-only=", 0, softwareOnly);
    // mpv properties to try, "--mpv=name=value".
    const QStringList mpvOptions = BenchSupport::repeatedOption(argc, argv, "--mpv=");

    const std::optional<ToolLocator> tools = BenchSupport::locateTools();
    if (!tools)
        return 1;
    QTemporaryDir folder;
    const QString clip = folder.filePath(QStringLiteral("clip1080p25.mp4"));
    if (!BenchSupport::makeClip1080p25(*tools, clip, seconds))
        return 1;

    // The floor: the same clip decoded and thrown away by ffmpeg.
    const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
    if (!BenchSupport::runBareFFmpeg(*tools, {QStringLiteral("-i"), clip, QStringLiteral("-f"), QStringLiteral("null"),
                                              QStringLiteral("-")}))
        return 1;
    const double floor = (cpuSeconds(RUSAGE_CHILDREN) - childrenBefore) / seconds;

    std::printf("1080p25 clip of %d s with sound, player surface %dx%d\n", seconds, width, height);
    // The figures move with what else the machine does.
    std::printf("load average %s on %d processors\n", BenchSupport::loadAverage().constData(),
                QThread::idealThreadCount());
    std::printf("OpenGL renderer: %s; the player picks the %s surface\n", qPrintable(openGLRenderer()),
                PlayerView::prefersSoftwareRendering() ? "software" : "OpenGL");
    std::printf("%-26s %13s %8s %14s %9s %12s\n", "", "CPU (% core)", "x floor", "frames shown", "rendered",
                "mpv dropped");
    std::printf("%-26s %12.1f%% %8s %14s %9s %12s\n", "ffmpeg -i clip -f null -", floor * 100, "1.00", "-", "-", "-");
    // The surface the application would choose here first.
    const bool chosenSoftware = PlayerView::prefersSoftwareRendering();
    for (const bool software : {chosenSoftware, !chosenSoftware}) {
        if (!software && softwareOnly)
            continue;
        const std::optional<Figures> f = play(clip, software, QSize(width, height), mpvOptions);
        const QByteArray name = QByteArray(software ? "software surface" : "OpenGL surface")
            + (software == chosenSoftware ? " (chosen)" : "");
        if (!f) {
            std::printf("%-26s did not play\n", name.constData());
            continue;
        }
        // The frames after the first one, up to the last frame of the clip.
        const int expected = std::min(int(std::lround(f->played * kFrameRate)), int(seconds * kFrameRate) - 1);
        std::printf("%-26s %12.1f%% %8.2f %8d / %-4d %9d %12lld\n", name.constData(), f->cpuPerSecond * 100,
                    f->cpuPerSecond / floor, f->framesShown, expected, f->framesRendered,
                    static_cast<long long>(f->mpvDropped));
    }
    if (const std::optional<Figures> f = playInMpv(folder.path(), clip, seconds, QSize(width, height))) {
        const int expected = int(seconds * kFrameRate);
        std::printf("%-26s %12.1f%% %8.2f %8d / %-4d %9s %12lld\n", "mpv --vo=x11", f->cpuPerSecond * 100,
                    f->cpuPerSecond / floor, f->framesShown, expected, "-", static_cast<long long>(f->mpvDropped));
    } else {
        std::printf("%-26s not installed or did not play\n", "mpv --vo=x11");
    }
    std::printf("frames shown: frames put on screen after the first one, of the frames the playhead passed\n");
    std::printf("goal: the chosen surface within 1.5x the floor and 1.2x mpv, every frame shown\n");
    return 0;
}
