// Frame steps in the main window beside the same steps in mpv, on a 1080p25
// H.264 clip with sound and one keyframe every 10 s, in an X server. For each
// player and direction: the processor time of its whole process per step and
// the time from the key to the new picture, the steps 0.4 s apart, from the
// middle of a group of pictures. The players take turns round by round, so
// that a busy machine weighs on both alike.
//
//   bench_framestepbench [--steps=20] [--rounds=3] [--gap-ms=400]
//
// The application: the store's nextFrame() / previousFrame(), as the keys
// call them; the picture counts once the surface has put a picture on screen
// that differs from the one before the key. mpv: its own window (--vo=x11, the size of the application's
// picture) and "frame-step" / "frame-back-step" over its JSON socket; the
// picture counts once mpv reports the new position (its frame is then
// handed to its window). Goals: forward within 2x mpv's processor time,
// backward within 1.2x.

#include "Player/MpvPlayerBackend.h"
#include "Stores/Video/VideoStore.h"
#include "Views/App/ReadyRootView.h"
#include "Views/Video/MpvSoftwareSurface.h"
#include "Views/Video/PlayerView.h"
#include "support/BenchSupport.h"
#include "support/MpvIpc.h"
#include "support/WindowBench.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr double startSeconds = 5.0; // half way into the first group of pictures

double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Processor time of another process, from /proc.
double processCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// Whether two pictures differ, judged by every eighth line (the clip's
// frames differ all over).
bool differs(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return true;
    const auto bytes = std::size_t(a.bytesPerLine());
    for (int y = 0; y < a.height(); y += 8) {
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), bytes) != 0)
            return true;
    }
    return false;
}

void idleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One run of steps: processor milliseconds per step and the times to picture.
struct Run {
    double cpuMsPerStep = 0;
    std::vector<double> pictureMs;
    int missed = 0;
};

struct Figures {
    std::vector<double> cpuMs;
    std::vector<double> pictureMs;
    int missed = 0;
    void add(const Run &run)
    {
        cpuMs.push_back(run.cpuMsPerStep);
        pictureMs.insert(pictureMs.end(), run.pictureMs.begin(), run.pictureMs.end());
        missed += run.missed;
    }
};

// Takes `steps` steps `gapMs` apart: `step` presses the key, `shown` waits
// for its picture (false when none came); `cpu` reads the player's processor time.
Run takeSteps(int steps, int gapMs, const std::function<void()> &step, const std::function<bool()> &shown,
              const std::function<double()> &cpu)
{
    Run run;
    const double before = cpu();
    for (int i = 0; i < steps; ++i) {
        QElapsedTimer pressed;
        pressed.start();
        step();
        if (shown())
            run.pictureMs.push_back(double(pressed.nsecsElapsed()) / 1e6);
        else
            ++run.missed;
        const qint64 left = gapMs - pressed.elapsed();
        if (left > 0)
            idleFor(int(left));
    }
    run.cpuMsPerStep = (cpu() - before) * 1000 / steps;
    return run;
}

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
    std::printf("  time to picture: application median %.0f ms, 90th percentile %.0f ms%s; mpv median %.0f ms, 90th "
                "percentile %.0f ms%s\n",
                BenchSupport::median(app.pictureMs), BenchSupport::percentile(app.pictureMs, 0.9),
                app.missed ? qPrintable(QStringLiteral(" (%1 steps showed nothing)").arg(app.missed)) : "",
                BenchSupport::median(mpv.pictureMs), BenchSupport::percentile(mpv.pictureMs, 0.9),
                mpv.missed ? qPrintable(QStringLiteral(" (%1 steps showed nothing)").arg(mpv.missed)) : "");
}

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

    const std::optional<ToolLocator> &tools = bench.tools();
    if (!tools)
        return 1;
    const QString clip = home.filePath(QStringLiteral("steps1080p25.mp4"));
    if (!BenchSupport::runBareFFmpeg(
            *tools, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc2=size=1920x1080:rate=25:duration=20"), QStringLiteral("-f"),
                     QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:sample_rate=48000:duration=20"), QStringLiteral("-c:v"),
                     QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
                     QStringLiteral("-g"), QStringLiteral("250"), QStringLiteral("-keyint_min"), QStringLiteral("250"),
                     QStringLiteral("-sc_threshold"), QStringLiteral("0"), QStringLiteral("-pix_fmt"),
                     QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                     QStringLiteral("-shortest"), clip})) {
        std::fprintf(stderr, "the clip could not be made\n");
        return 1;
    }

    // The application: its main window with the clip open. Both players play
    // their sound to nothing, so that neither pays for a sound device.
    MpvPlayerBackend::Options playerOptions;
    playerOptions.audioOutput = QStringLiteral("null");
    BenchMainWindow window(*tools, home, QSize(1600, 900), playerOptions);
    MpvPlayerBackend *player = window.player();
    VideoStore *video = window.video();
    MpvSoftwareSurface *surface = window.surface();
    auto load = video->loadVideo(clip);
    if (!BenchSupport::processEventsUntil([&] { return player->isItemLoaded() && (!surface || surface->shownFrames() > 0); },
                                          60000)) {
        std::fprintf(stderr, "the application did not show the clip\n");
        return 1;
    }
    BenchSupport::processEventsUntil([&] { return !video->isLoading(); }, 30000);
    BenchSupport::processEventsUntil([&] { return window.isSettled(); }, 60000);
    idleFor(1000);
    const QSize pictureSize = window.root().playerView()->surface()->size();

    // mpv beside it, as large as the application's picture.
    MpvIpc mpv({QStringLiteral("--no-config"), QStringLiteral("--vo=x11"), QStringLiteral("--ao=null"),
                QStringLiteral("--pause"), QStringLiteral("--keep-open=always"), QStringLiteral("--really-quiet"),
                QStringLiteral("--vd-lavc-threads=4"),
                QStringLiteral("--geometry=%1x%2").arg(pictureSize.width()).arg(pictureSize.height()), clip});
    if (!mpv.isOpen()) {
        std::fprintf(stderr, "mpv is not installed or did not answer (Debian: apt install mpv)\n");
        return 1;
    }
    double duration = 0;
    for (int tries = 0; tries < 500 && duration <= 0; ++tries) {
        duration = mpv.send(QJsonArray{QStringLiteral("get_property"), QStringLiteral("duration")})
                       .value_or(QJsonValue())
                       .toDouble();
        if (duration <= 0)
            QThread::msleep(20);
    }
    mpv.send(QJsonArray{QStringLiteral("observe_property"), 1, QStringLiteral("time-pos")});
    double mpvPosition = 0;
    // Waits for the position to move on from where it was, the way `forward` says.
    const auto mpvMoved = [&](bool forward) {
        const double from = mpvPosition;
        return [&mpvPosition, from, forward](const QJsonObject &message) {
            if (!MpvIpc::isEvent(message, "property-change") || message.value(QStringLiteral("id")).toInt() != 1)
                return false;
            const double at = message.value(QStringLiteral("data")).toDouble(from);
            if (forward ? at <= from + 1e-4 : at >= from - 1e-4)
                return false;
            mpvPosition = at;
            return true;
        };
    };

    std::printf("main window 1600x900, picture %dx%d (%s surface), 1080p25 H.264 clip of 20 s with sound, a keyframe "
                "every 10 s; %d steps each way from %.1f s, %d ms apart, %d rounds; load average %s on %d processors\n",
                pictureSize.width(), pictureSize.height(), surface ? "software" : "OpenGL", steps, startSeconds, gapMs,
                rounds, BenchSupport::loadAverage().constData(), QThread::idealThreadCount());

    // A new picture: the surface has drawn a frame whose picture differs from
    // the one before the key (mpv also draws the same frame again, after a
    // seek starts, say). Pictures are compared only when one was drawn, and
    // by every eighth line, so that the looking costs the application little.
    const auto appShown = [&] {
        const int drawn = surface ? surface->shownFrames() : 0;
        const QImage before = surface ? surface->frame() : QImage();
        const double at = player->currentTime();
        return [&, drawn, before, at] {
            int compared = drawn;
            return BenchSupport::processEventsUntil(
                [&] {
                    if (!surface)
                        return player->currentTime() != at;
                    if (surface->shownFrames() == compared)
                        return false;
                    compared = surface->shownFrames();
                    return differs(surface->frame(), before);
                },
                10000);
        };
    };
    // Sought to `t`, the player has landed there and said so (it reports the
    // position once after each seek), and rests.
    const auto appSeek = [&](double t) {
        bool landed = false;
        const QMetaObject::Connection reports =
            QObject::connect(player, &PlayerBackend::periodicTime, [&](double at) { landed = std::abs(at - t) < 1e-3; });
        video->seekTo(t);
        BenchSupport::processEventsUntil([&] { return landed && !player->isReportingTime(); }, 30000);
        QObject::disconnect(reports);
        idleFor(500);
    };

    Figures appForward, appBackward, mpvForward, mpvBackward;
    int forwardSeeks = 0; // forward steps the application took as exact seeks
    for (int round = 0; round < rounds; ++round) {
        appSeek(startSeconds);
        std::function<bool()> waitApp;
        const int seeksBefore = player->exactSeekCount();
        appForward.add(takeSteps(
            steps, gapMs, [&] { waitApp = appShown(); video->nextFrame(); }, [&] { return waitApp(); }, ownCpuSeconds));
        forwardSeeks += player->exactSeekCount() - seeksBefore;
        idleFor(500);
        appBackward.add(takeSteps(
            steps, gapMs, [&] { waitApp = appShown(); video->previousFrame(); }, [&] { return waitApp(); },
            ownCpuSeconds));
        idleFor(500);

        mpv.send(QJsonArray{QStringLiteral("seek"), startSeconds, QStringLiteral("absolute+exact")},
                 [](const QJsonObject &m) { return MpvIpc::isEvent(m, "playback-restart"); });
        QThread::msleep(500);
        mpvPosition = mpv.send(QJsonArray{QStringLiteral("get_property"), QStringLiteral("time-pos")})
                          .value_or(QJsonValue())
                          .toDouble();
        const auto mpvCpu = [&] { return processCpuSeconds(mpv.processId()); };
        const auto mpvStep = [&](const char *command, bool forward) {
            bool moved = false;
            return takeSteps(
                steps, gapMs,
                [&] { moved = mpv.send(QJsonArray{QLatin1String(command)}, mpvMoved(forward), 10000).has_value(); },
                [&] { return moved; }, mpvCpu);
        };
        mpvForward.add(mpvStep("frame-step", true));
        QThread::msleep(500);
        mpvBackward.add(mpvStep("frame-back-step", false));
        QThread::msleep(500);
    }

    print("forward", appForward, mpvForward, 2.0);
    std::printf("  forward steps taken as exact seeks by the application: %d of %d\n", forwardSeeks, steps * rounds);
    print("backward", appBackward, mpvBackward, 1.2);
    std::printf("load average at the end %s\n", BenchSupport::loadAverage().constData());
    return 0;
}
