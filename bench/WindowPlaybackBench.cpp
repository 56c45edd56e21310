// The whole main window playing a 1080p25 clip, as a user sees it, beside the
// mpv player with its plain X11 output in a window the size of the
// application's picture (mpv then scales to as many pixels as the
// application shows), in alternating rounds on the same X server. For each:
// the processor time per second of playback (the whole process, all its
// threads), the pictures that reached the screen and the screen updates per
// picture, both counted on the screen with XDamage (see
// support/DamageWatch.h), not inferred from the player; then the ratio of the
// two. Goals: within 1.15 times mpv's processor time, every picture shown, at
// most 1.05 screen updates a picture.
//
// The application's player draws with the surface it chooses here (without a
// graphics device: the software surface). Each round measures `--seconds` of
// steady playback, a second after the first picture.
//
//   bench_windowplaybackbench [--rounds=4] [--seconds=12] [--width=1280] [--height=800]
//                             [--first-run=1]
//
// Without mpv installed, only the application's figures are printed.

#include "App/AppDependencies.h"
#include "Player/MpvPlayerBackend.h"
#include "Stores/GuidanceStore.h"
#include "Stores/VideoChangeHandler.h"
#include "Stores/VideoStore.h"
#include "Views/App/ReadyRootView.h"
#include "Views/App/SegmentListInstaller.h"
#include "Views/App/SubtitlePanelInstaller.h"
#include "Views/Video/MpvSoftwareSurface.h"
#include "Views/Video/PlayerView.h"
#include "support/BenchSupport.h"
#include "support/DamageWatch.h"
#include "support/WindowBenchHome.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr double kFrameRate = 25.0;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Processor seconds of another process, all its threads.
double processCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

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
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        ticks[line.mid(open + 1, close - open - 1)] += fields[11].toLongLong() + fields[12].toLongLong();
    }
    return ticks;
}

void idleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The top-level window of process `pid` (its _NET_WM_PID), waiting up to 30 s for it.
std::optional<quint32> windowOfProcess(qint64 pid)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c))
        return std::nullopt;
    std::optional<quint32> found;
    auto *atomReply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, 11, "_NET_WM_PID"), nullptr);
    const xcb_atom_t pidAtom = atomReply ? atomReply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atomReply);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    QElapsedTimer clock;
    clock.start();
    while (!found && pidAtom != XCB_ATOM_NONE && clock.elapsed() < 30000) {
        auto *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        if (tree) {
            const xcb_window_t *children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
                auto *property = xcb_get_property_reply(
                    c, xcb_get_property(c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
                if (property && xcb_get_property_value_length(property) == 4
                    && *static_cast<const quint32 *>(xcb_get_property_value(property)) == quint32(pid)) {
                    auto *attributes = xcb_get_window_attributes_reply(
                        c, xcb_get_window_attributes(c, children[i]), nullptr);
                    if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                        found = children[i];
                    std::free(attributes);
                }
                std::free(property);
            }
            std::free(tree);
        }
        if (!found)
            QThread::msleep(20);
    }
    xcb_disconnect(c);
    return found;
}

QSize windowSize(quint32 window)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    QSize size;
    if (auto *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr)) {
        size = QSize(geometry->width, geometry->height);
        std::free(geometry);
    }
    xcb_disconnect(c);
    return size;
}

struct Figures {
    double cpuPercent = 0;
    int pictures = 0;
    int updates = 0;
    int expected = 0;
    double updatesPerPicture() const { return pictures > 0 ? double(updates) / pictures : 0; }
};

// One measured stretch: from the marks taken now until `seconds` later.
struct Stretch {
    double cpu = 0;
    double watcherCpu = 0;
    int pictures = 0;
    int updates = 0;
    QElapsedTimer wall;
};

std::optional<Figures> playInMpv(const QString &mpv, const QString &clip, QSize size, int seconds)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(mpv, {QStringLiteral("--no-config"), QStringLiteral("--vo=x11"), QStringLiteral("--ao=null"),
                        QStringLiteral("--really-quiet"), QStringLiteral("--keep-open=yes"),
                        QStringLiteral("--geometry=%1x%2+0+0").arg(size.width()).arg(size.height()), clip});
    if (!process.waitForStarted(10000))
        return std::nullopt;
    const auto end = [&] {
        process.kill();
        process.waitForFinished(5000);
    };
    const std::optional<quint32> window = windowOfProcess(process.processId());
    if (!window) {
        std::fprintf(stderr, "mpv's window did not appear\n");
        end();
        return std::nullopt;
    }
    DamageWatch watch;
    if (!watch.start(*window, QRect(QPoint(0, 0), windowSize(*window)))) {
        std::fprintf(stderr, "mpv's window could not be watched\n");
        end();
        return std::nullopt;
    }
    if (!BenchSupport::processEventsUntil([&] { return watch.pictures() > 0; }, 30000))
        std::fprintf(stderr, "mpv showed no picture\n");
    idleFor(1000);
    const double cpuBefore = processCpuSeconds(process.processId());
    const int picturesBefore = watch.pictures();
    const int updatesBefore = watch.updates();
    QElapsedTimer wall;
    wall.start();
    idleFor(seconds * 1000);
    Figures f;
    const double elapsed = BenchSupport::secondsSince(wall);
    f.cpuPercent = (processCpuSeconds(process.processId()) - cpuBefore) / elapsed * 100;
    f.pictures = watch.pictures() - picturesBefore;
    f.updates = watch.updates() - updatesBefore;
    f.expected = int(std::lround(elapsed * kFrameRate));
    watch.stop();
    end();
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    const WindowBenchHome home(argc, argv);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    BenchSupport::silenceLogs("com.kadrel.app.*.info=false");

    int rounds = 4;
    int seconds = 12;
    int width = 1280;
    int height = 800;
    BenchSupport::takeIntegerOption(argc, argv, "--rounds=", 1, rounds);
    BenchSupport::takeIntegerOption(argc, argv, "--seconds=", 2, seconds);
    BenchSupport::takeIntegerOption(argc, argv, "--width=", 320, width);
    BenchSupport::takeIntegerOption(argc, argv, "--height=", 240, height);

    const std::optional<ToolLocator> tools = BenchSupport::locateTools();
    if (!tools)
        return 1;
    // Room for the second before the measured stretch and the start-up of each round.
    const QString clip = home.filePath(QStringLiteral("clip1080p25.mp4"));
    if (!BenchSupport::makeClip1080p25(*tools, clip, seconds + 4))
        return 1;
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));

    // A user who has seen the first-run guides: none lies over the picture
    // (with --first-run, the guides a first start offers stay on screen).
    int firstRun = 0;
    BenchSupport::takeIntegerOption(argc, argv, "--first-run=", 0, firstRun);
    {
        QSettings defaults;
        for (auto guide : {GuidanceStore::Guide::timeline, GuidanceStore::Guide::waveform,
                           GuidanceStore::Guide::quickCut})
            defaults.setValue(GuidanceStore::storageKey(guide), firstRun == 0);
    }
    AppDependencies::Options options;
    options.configFolder = home.configFolder();
    MpvPlayerBackend *player = nullptr;
    options.makePlayerBackend = [&player] {
        auto backend = std::make_unique<MpvPlayerBackend>();
        player = backend.get();
        return backend;
    };
    auto dependencies = std::make_unique<AppDependencies>(*tools, nullptr, std::move(options));
    auto root = std::make_unique<ReadyRootView>(*dependencies);
    // The segment list and the subtitle panel, as the main window has them:
    // they leave the picture the size a user sees.
    SegmentListInstaller::install(root.get(), *dependencies, [](const QString &) {});
    SubtitlePanelInstaller::install(root.get(), *dependencies);
    root->setGeometry(0, 0, width, height);
    root->show();
    VideoStore *video = dependencies->videoStore();
    QWidget *surface = root->playerView()->surface();
    auto *software = qobject_cast<MpvSoftwareSurface *>(surface);
    BenchSupport::processEventsUntil([&] { return root->isVisible(); }, 5000);
    auto load = video->loadVideo(clip);
    BenchSupport::processEventsUntil([&] { return !software || software->shownFrames() > 0; }, 30000);
    BenchSupport::processEventsUntil([&] {
        return !video->isLoading() && dependencies->videoChangeHandler()->pendingLoads() == 0
            && !video->isWaveformLoading();
    }, 60000);
    idleFor(1000);
    const qreal ratio = root->devicePixelRatioF();
    const QRect picture(surface ? surface->mapTo(root.get(), QPoint(0, 0)) * ratio : QPoint(),
                        surface ? surface->size() * ratio : QSize());

    std::printf("main window %dx%d (picture %dx%d) playing a 1080p25 clip with sound, %s surface; beside it %s in a "
                "%dx%d window; %d rounds of %d s; %d processors\n",
                width, height, picture.width(), picture.height(), software ? "software" : "OpenGL",
                mpv.isEmpty() ? "nothing (mpv is not installed)" : "mpv --vo=x11", picture.width(), picture.height(),
                rounds, seconds,
                QThread::idealThreadCount());
    std::printf("first-run guides: %s\n", firstRun ? "offered (over the picture)" : "already dismissed");
    std::printf("%-6s %-14s %9s %13s %16s %18s\n", "round", "", "CPU", "pictures", "screen updates",
                "load average");

    std::vector<double> ours, theirs, ratios;
    QHash<QByteArray, qint64> lastTicks;
    double lastElapsed = 0;
    bool allShown = true;
    double worstUpdates = 0;
    for (int round = 1; round <= rounds; ++round) {
        // The application, from the start of the clip.
        video->seekTo(0);
        BenchSupport::processEventsUntil([&] { return !player->isReportingTime(); }, 10000);
        idleFor(300);
        DamageWatch watch;
        if (!watch.start(quint32(root->winId()), picture)) {
            std::printf("XDamage is not available on this X server\n");
            return 1;
        }
        video->togglePlay();
        BenchSupport::processEventsUntil([&] { return video->currentTime() >= 1.0; }, 20000);
        const double cpuBefore = cpuSeconds() - watch.cpuSeconds();
        const int picturesBefore = watch.pictures();
        const int updatesBefore = watch.updates();
        const QHash<QByteArray, qint64> ticksBefore = threadTicks();
        QElapsedTimer wall;
        wall.start();
        idleFor(seconds * 1000);
        const double elapsed = BenchSupport::secondsSince(wall);
        Figures app;
        app.cpuPercent = (cpuSeconds() - watch.cpuSeconds() - cpuBefore) / elapsed * 100;
        app.pictures = watch.pictures() - picturesBefore;
        app.updates = watch.updates() - updatesBefore;
        app.expected = int(std::lround(elapsed * kFrameRate));
        const QHash<QByteArray, qint64> ticksAfter = threadTicks();
        lastTicks.clear();
        for (auto it = ticksAfter.cbegin(); it != ticksAfter.cend(); ++it)
            lastTicks[it.key()] = it.value() - ticksBefore.value(it.key());
        lastElapsed = elapsed;
        video->togglePlay();
        watch.stop();
        ours.push_back(app.cpuPercent);
        allShown = allShown && app.pictures >= app.expected - 1;
        worstUpdates = std::max(worstUpdates, app.updatesPerPicture());
        std::printf("%-6d %-14s %8.1f%% %6d / %-4d %8d (%4.2f) %18s\n", round, "Kadrel", app.cpuPercent, app.pictures,
                    app.expected, app.updates, app.updatesPerPicture(), BenchSupport::loadAverage().constData());

        if (mpv.isEmpty())
            continue;
        const std::optional<Figures> other = playInMpv(mpv, clip, picture.size(), seconds);
        if (!other) {
            std::printf("%-6d %-14s did not play\n", round, "mpv --vo=x11");
            continue;
        }
        theirs.push_back(other->cpuPercent);
        ratios.push_back(other->cpuPercent > 0 ? app.cpuPercent / other->cpuPercent : 0);
        std::printf("%-6d %-14s %8.1f%% %6d / %-4d %8d (%4.2f) %18s   ratio %.2f\n", round, "mpv --vo=x11",
                    other->cpuPercent, other->pictures, other->expected, other->updates, other->updatesPerPicture(),
                    BenchSupport::loadAverage().constData(), ratios.back());
    }

    std::printf("the application's threads in the last round (%% of a core):\n");
    const double tick = double(sysconf(_SC_CLK_TCK));
    for (auto it = lastTicks.cbegin(); it != lastTicks.cend(); ++it) {
        const double share = double(it.value()) / tick / lastElapsed * 100;
        if (share >= 0.5)
            std::printf("  %-24s %5.1f\n", it.key().constData(), share);
    }
    std::printf("median CPU: Kadrel %.1f %%", BenchSupport::median(ours));
    if (mpv.isEmpty()) {
        std::printf("; mpv is not installed: no comparison (apt-get install mpv)\n");
    } else {
        std::printf(", mpv %.1f %%; median ratio %.2f (goal: 1.15 at most)\n", BenchSupport::median(theirs),
                    BenchSupport::median(ratios));
    }
    std::printf("every picture shown: %s; most screen updates a picture: %.2f (goal: 1.05 at most)\n",
                allShown ? "yes" : "NO", worstUpdates);
    root.reset();
    dependencies.reset();
    return 0;
}
