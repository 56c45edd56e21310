// The main window with a 1080p25 clip open in the real player, as a user
// sees it, in an X server:
//  - opening: from asking for the video to its first picture on screen;
//  - paused: the wakeups over 10 s with nothing changing (context switches of
//    the interface thread and of the whole process, and the timers that fired,
//    by the kind of object they woke). Goal: none of our own;
//  - playing: the processor time per second of playback, the frames shown and
//    the paints by the kind of widget painted;
//  - frame steps: the heap in use and the resident set before and after 1,000
//    steps, once idle (and the anonymous resident memory before the heap is
//    trimmed: what a user's process monitor shows). Goal: within 2 MiB of before.
//
//   bench_playerwindowbench [--idle-seconds=10] [--play-seconds=8] [--steps=1000]
//                           [--warm-up=1] [--decoder-threads=0] [--mpv-frame-step=0]
//                           [--mpv=name=value ...]
//
// --warm-up=0 steps from the just-opened player, without the second of
// playback first; --decoder-threads=N caps mpv's video decoder threads (0: its
// own choice); --mpv-frame-step=1 steps with mpv's own "frame-step" command
// instead of the application's exact seeks, to compare the two; --mpv= sets a
// property of the application's player.
//
// Beside the frame steps, when it is installed, the mpv player takes the same
// exact steps on the same clip (driven over its JSON socket), from its own
// just-opened state: the decoder's working set that any player of this clip
// keeps.

#include "Player/MpvPlayerBackend.h"
#include "Stores/Video/VideoStore.h"
#include "Views/Video/MpvSoftwareSurface.h"
#include "support/BenchSupport.h"
#include "support/MpvIpc.h"
#include "support/MpvProperties.h"
#include "support/ProcessMemory.h"
#include "support/WindowBench.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>
#include <QTimer>

#include <QCoroTask>

#include <mpv/client.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long contextSwitches(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}


// Sleeps in the event loop for `ms` without a timer of our own firing inside.
void idleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Counts timer events by the class of the object they woke.
class TimerCensus : public QObject
{
public:
    QHash<QByteArray, int> counts;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer) {
            const QObject *owner = watched->parent() ? watched->parent() : watched;
            ++counts[QByteArray(watched->metaObject()->className()) + " in "
                     + owner->metaObject()->className()];
        }
        return false;
    }
};

// Processor ticks of each thread of this process by its name, from /proc.
QHash<QByteArray, qint64> threadTicks()
{
    QHash<QByteArray, qint64> ticks;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // After the name: state, then fields 4..; utime and stime are fields 14 and 15.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        ticks[line.mid(open + 1, close - open - 1)] += fields[11].toLongLong() + fields[12].toLongLong();
    }
    return ticks;
}

// The longest wait between two paints of a widget, while it watches.
class PaintGaps : public QObject
{
public:
    QElapsedTimer clock;
    qint64 last = -1;
    qint64 longest = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            const qint64 now = clock.elapsed();
            if (last >= 0)
                longest = std::max(longest, now - last);
            last = now;
        }
        return false;
    }
};

// Paint events by the class of the widget painted: what repaints besides the picture.
class PaintCensus : public QObject
{
public:
    QHash<QByteArray, int> counts;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++counts[QByteArray(watched->metaObject()->className())];
        return false;
    }
};

// Allocated bytes, both from the heap's arenas and in blocks of their own
// (large ones, such as pictures, are mapped one by one).
qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}


// The mpv player paused on `clip` with its plain X11 output, taking `steps`
// exact seeks of one frame each as the application does; prints its anonymous
// resident memory against its just-opened state. Nothing when mpv is not installed.
void mpvFrameSteps(const QString &clip, int steps, int decoderThreads)
{
    MpvIpc player({QStringLiteral("--no-config"), QStringLiteral("--vo=x11"), QStringLiteral("--ao=null"),
                   QStringLiteral("--pause"), QStringLiteral("--keep-open=always"), QStringLiteral("--really-quiet"),
                   QStringLiteral("--vd-lavc-threads=%1").arg(decoderThreads), clip});
    if (!player.isOpen()) {
        std::printf("mpv is not installed or its socket did not answer: no figure of its own for the same steps\n");
        return;
    }
    const auto send = [&player](const QJsonArray &command) { return player.send(command).value_or(QJsonValue()); };
    const auto settledKiB = [&] {
        QThread::msleep(1000);
        return ProcessMemory::processStatusKiB(player.processId(), "RssAnon");
    };
    double duration = 0;
    for (int tries = 0; tries < 500 && duration <= 0; ++tries) {
        duration = send(QJsonArray{QStringLiteral("get_property"), QStringLiteral("duration")}).toDouble();
        if (duration <= 0)
            QThread::msleep(20);
    }
    const qint64 opened = settledKiB();
    const auto seek = [&](double t) {
        player.send(QJsonArray{QStringLiteral("seek"), QString::number(t, 'f', 3), QStringLiteral("absolute+exact")},
                    [](const QJsonObject &message) { return MpvIpc::isEvent(message, "playback-restart"); });
    };
    seek(0);
    const qint64 sought = settledKiB();
    qint64 tenth = 0;
    double t = 0;
    for (int i = 1; i <= steps; ++i) {
        t = t + 0.04 > duration - 1 ? 0 : t + 0.04;
        seek(t);
        if (i == steps / 10)
            tenth = settledKiB();
    }
    const qint64 after = settledKiB();
    std::printf("mpv on the same clip (decoder threads: %s), anonymous memory against mpv just opened: sought to 0 "
                "%+.2f MiB, after %d steps %+.2f, after %d steps %+.2f\n",
                decoderThreads > 0 ? qPrintable(QString::number(decoderThreads)) : "its choice",
                double(sought - opened) / 1024, steps / 10, double(tenth - opened) / 1024, steps,
                double(after - opened) / 1024);
}

} // namespace

int main(int argc, char **argv)
{
    WindowBench bench(argc, argv);
    const WindowBenchHome &home = bench.home();
    QApplication &app = bench.application();

    int idleSeconds = 10;
    int steps = 1000;
    BenchSupport::takeIntegerOption(argc, argv, "--idle-seconds=", 1, idleSeconds);
    BenchSupport::takeIntegerOption(argc, argv, "--steps=", 0, steps);
    int warmUp = 1;
    BenchSupport::takeIntegerOption(argc, argv, "--warm-up=", 0, warmUp);
    int decoderThreads = 0;
    BenchSupport::takeIntegerOption(argc, argv, "--decoder-threads=", 0, decoderThreads);
    int mpvFrameStep = 0;
    BenchSupport::takeIntegerOption(argc, argv, "--mpv-frame-step=", 0, mpvFrameStep);
    int playSeconds = 8;
    BenchSupport::takeIntegerOption(argc, argv, "--play-seconds=", 0, playSeconds);
    // mpv properties to try on the application's player, "--mpv=name=value".
    const QStringList mpvOptions = BenchSupport::repeatedOption(argc, argv, "--mpv=");

    const std::optional<ToolLocator> &tools = bench.tools();
    if (!tools)
        return 1;
    const QString clip = home.filePath(QStringLiteral("clip1080p25.mp4"));
    if (!BenchSupport::makeClip1080p25(*tools, clip, 20))
        return 1;

    BenchMainWindow window(*tools, home, QSize(1600, 900));
    MpvPlayerBackend *player = window.player();
    VideoStore *video = window.video();
    MpvSoftwareSurface *surface = window.surface();
    const auto shown = [&] { return surface ? surface->shownFrames() : 0; };

    std::printf("main window 1600x900, 1080p25 clip of 20 s with sound; %s surface; load average %s on %d processors\n",
                surface ? "software" : "OpenGL", BenchSupport::loadAverage().constData(), QThread::idealThreadCount());

    // Opening.
    QElapsedTimer wall;
    wall.start();
    const double openCpu = cpuSeconds(RUSAGE_SELF);
    if (decoderThreads > 0) {
        const QByteArray threads = QByteArray::number(decoderThreads);
        if (mpv_set_property_string(player->handle(), "vd-lavc-threads", threads.constData()) < 0)
            std::fprintf(stderr, "mpv refused vd-lavc-threads=%s\n", threads.constData());
    }
    MpvProperties::set(player->handle(), mpvOptions);
    auto load = video->loadVideo(clip);
    const bool pictured = BenchSupport::processEventsUntil([&] { return !surface || shown() > 0; }, 30000);
    const double firstPicture = BenchSupport::secondsSince(wall);
    BenchSupport::processEventsUntil([&] { return !video->isLoading(); }, 30000);
    const double loaded = BenchSupport::secondsSince(wall);
    std::printf("opening: first picture %s at %.3f s, loading done at %.3f s, %.3f s of CPU\n",
                pictured ? "shown" : "NOT shown", firstPicture, loaded, cpuSeconds(RUSAGE_SELF) - openCpu);
    BenchSupport::processEventsUntil([&] { return window.isSettled(); }, 60000);
    idleFor(2000);

    // Paused, nothing changing.
    {
        TimerCensus census;
        app.installEventFilter(&census);
        const long threadBefore = contextSwitches(RUSAGE_THREAD);
        const long processBefore = contextSwitches(RUSAGE_SELF);
        const double cpuBefore = cpuSeconds(RUSAGE_SELF);
        idleFor(idleSeconds * 1000);
        const long thread = contextSwitches(RUSAGE_THREAD) - threadBefore;
        const long process = contextSwitches(RUSAGE_SELF) - processBefore;
        app.removeEventFilter(&census);
        // The loop's own timer ending the wait is one of them.
        std::printf("paused %d s: interface thread %.1f wakeups/s, whole process %.1f/s, CPU %.2f %% of a core\n",
                    idleSeconds, double(thread) / idleSeconds, double(process) / idleSeconds,
                    (cpuSeconds(RUSAGE_SELF) - cpuBefore) / idleSeconds * 100);
        for (auto it = census.counts.cbegin(); it != census.counts.cend(); ++it)
            std::printf("  timer fired %5d x  %s\n", it.value(), it.key().constData());
    }

    // Playing in the window: the processor time of the whole process per
    // second of playback, and the frames that reached the screen.
    if (playSeconds > 0) {
        video->seekTo(0);
        BenchSupport::processEventsUntil([&] { return !player->isReportingTime(); }, 10000);
        idleFor(500);
        const int shownBefore = shown();
        const double start = video->currentTime();
        const double cpuBefore = cpuSeconds(RUSAGE_SELF);
        const QHash<QByteArray, qint64> ticksBefore = threadTicks();
        PaintGaps gaps;
        PaintCensus census;
        app.installEventFilter(&census);
        QElapsedTimer playing;
        playing.start();
        video->togglePlay();
        // From the first frame after the start, the gaps between frames on screen.
        BenchSupport::processEventsUntil([&] { return shown() > shownBefore; }, 10000);
        gaps.clock.start();
        if (surface)
            surface->installEventFilter(&gaps);
        BenchSupport::processEventsUntil([&] { return video->currentTime() >= start + playSeconds; }, playSeconds * 10000);
        const double elapsed = BenchSupport::secondsSince(playing);
        const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
        if (surface)
            surface->removeEventFilter(&gaps);
        app.removeEventFilter(&census);
        video->togglePlay();
        const double played = video->currentTime() - start;
        std::printf("playing %.1f s: %.1f %% of a core, %d frames shown of %d, longest wait between frames %lld ms "
                    "(goal: under 100); load average %s\n",
                    played, cpu / elapsed * 100, shown() - shownBefore, int(std::lround(played * 25)),
                    static_cast<long long>(gaps.longest), BenchSupport::loadAverage().constData());
        const QHash<QByteArray, qint64> ticksAfter = threadTicks();
        const double tick = double(sysconf(_SC_CLK_TCK));
        for (auto it = ticksAfter.cbegin(); it != ticksAfter.cend(); ++it) {
            const double share = double(it.value() - ticksBefore.value(it.key())) / tick / elapsed * 100;
            if (share >= 0.5)
                std::printf("  %-24s %5.1f %% of a core\n", it.key().constData(), share);
        }
        for (auto it = census.counts.cbegin(); it != census.counts.cend(); ++it)
            std::printf("  painted %5d x  %s\n", it.value(), it.key().constData());
    }

    // Frame steps. The decoder keeps a pool of pictures that grows to its
    // working size the first time it runs at full pace, whether by playing or
    // by stepping; the figure after a second of playback shows what the steps
    // themselves keep.
    if (steps > 0) {
        struct Mark {
            qint64 heap;
            qint64 rssKiB;
            qint64 untrimmedAnonKiB;
            qint64 anonKiB;
        };
        const auto settled = [&] {
            BenchSupport::processEventsUntil([&] { return !player->isReportingTime(); }, 10000);
            idleFor(1000);
            const qint64 untrimmed = ProcessMemory::statusKiB("RssAnon");
            malloc_trim(0);
            return Mark{heapInUse(), ProcessMemory::currentRssKiB(), untrimmed, ProcessMemory::statusKiB("RssAnon")};
        };
        const Mark opened = settled();
        if (warmUp > 0) {
            video->togglePlay();
            BenchSupport::processEventsUntil([&] { return video->currentTime() > 1.0; }, 30000);
            video->togglePlay();
        }
        video->seekTo(0);
        const Mark played = settled();
        const auto report = [&](const char *what, const Mark &mark) {
            std::printf("  %-34s heap in use %+7.2f MiB, resident %+7.2f MiB (from just opened: %+.2f, %+.2f; "
                        "anonymous before trim %+.2f, after %+.2f)\n",
                        what, double(mark.heap - played.heap) / (1 << 20),
                        double(mark.rssKiB - played.rssKiB) / 1024, double(mark.heap - opened.heap) / (1 << 20),
                        double(mark.rssKiB - opened.rssKiB) / 1024,
                        double(mark.untrimmedAnonKiB - opened.untrimmedAnonKiB) / 1024,
                        double(mark.anonKiB - opened.anonKiB) / 1024);
        };
        const char *start = warmUp > 0 ? "after a second of playback" : "just opened, sought to 0";
        std::printf("frame steps by %s (decoder threads: %s), memory against the player %s, once idle:\n",
                    mpvFrameStep > 0 ? "mpv's frame-step" : "the store's exact seeks",
                    decoderThreads > 0 ? qPrintable(QString::number(decoderThreads)) : "mpv's choice", start);
        report(start, played);
        const double cpuBefore = cpuSeconds(RUSAGE_SELF);
        int done = 0;
        for (int i = 1; i <= steps; ++i) {
            // Back to the start a little before the end.
            if (video->currentTime() > video->duration() - 1)
                video->seekTo(0);
            const int before = shown();
            if (mpvFrameStep > 0) {
                // Past the store, which hears of the new position from the player's report.
                const char *args[] = {"frame-step", nullptr};
                mpv_command(player->handle(), args);
            } else {
                video->nextFrame();
            }
            if (BenchSupport::processEventsUntil([&] { return !surface || shown() > before; }, 10000))
                ++done;
            if (i == steps / 10)
                report(qPrintable(QStringLiteral("after %1 steps").arg(i)), settled());
        }
        const double stepCpu = (cpuSeconds(RUSAGE_SELF) - cpuBefore) * 1000 / steps;
        report(qPrintable(QStringLiteral("after %1 steps (%2 shown)").arg(steps).arg(done)), settled());
        std::printf("  %.1f ms of CPU a step; goal: within 2 MiB after the steps\n", stepCpu);
        mpvFrameSteps(clip, steps, decoderThreads);
    }
    return 0;
}
