// Playback as a user meets it: the application itself (the kadrel
// executable) started with a 1080p25 clip as its argument and a fresh profile,
// on an X server without a window manager, its window as it first opens,
// played with the "k" key; beside it the mpv player with its plain X11 output
// in a window the size of the application's picture (mpv then scales to as
// many pixels as the application shows), in alternating rounds on the same X
// server. For each: the processor time per second of playback (the whole
// process, all its threads, from /proc), the pictures that reached the screen
// and the screen updates per picture, both counted on the screen with XDamage
// (see support/DamageWatch.h), not inferred from the player; then the ratio of
// the two. Goals: within 1.10 times mpv's processor time, every picture
// shown, at most 1.05 screen updates a picture.
//
// A fresh profile offers the first-run guides, one of them over the picture;
// with --first-run=0 the profile has them dismissed. The picture's area is
// read off the window: the player's stage and the bars beside the picture are
// pure black, and nothing else of the interface is. Each round measures
// `--seconds` of steady playback, a second after the first picture.
//
//   bench_windowplaybackbench [--rounds=4] [--seconds=12] [--first-run=1] [--app=path]
//
// --app= measures another build of the application. Without mpv installed,
// only the application's figures are printed.

#include "Stores/GuidanceStore.h"
#include "support/BenchSupport.h"
#include "support/DamageWatch.h"
#include "support/WindowBench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#ifndef KADREL_APP_PATH
#error "KADREL_APP_PATH names the application to launch"
#endif

namespace {

constexpr double kFrameRate = 25.0;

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

// Processor ticks of each thread of process `pid` by its name, from /proc.
QHash<QByteArray, qint64> threadTicks(qint64 pid)
{
    QHash<QByteArray, qint64> ticks;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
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

// The application's picture area in its window: the bounding box of the pure
// black pixels (the player's stage and the bars beside the picture); empty
// while there are none.
QRect pictureArea(quint32 window)
{
    const QImage image =
        QGuiApplication::primaryScreen()->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32);
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0xffffff) != 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Gives `window` the keyboard and presses and releases the key of `keysym`
// there, as a user's key press reaches it (an X key event to the window).
bool pressKey(quint32 window, xcb_keysym_t keysym)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c))
        return false;
    const xcb_setup_t *setup = xcb_get_setup(c);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    xcb_keycode_t keycode = 0;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    if (auto *mapping = xcb_get_keyboard_mapping_reply(
            c, xcb_get_keyboard_mapping(c, setup->min_keycode, quint8(count)), nullptr)) {
        const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(mapping);
        for (int code = 0; code < count && keycode == 0; ++code) {
            for (int i = 0; i < mapping->keysyms_per_keycode; ++i) {
                if (symbols[code * mapping->keysyms_per_keycode + i] == keysym) {
                    keycode = xcb_keycode_t(setup->min_keycode + code);
                    break;
                }
            }
        }
        std::free(mapping);
    }
    if (keycode != 0) {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        for (quint8 type : {quint8(XCB_KEY_PRESS), quint8(XCB_KEY_RELEASE)}) {
            xcb_key_press_event_t event{};
            event.response_type = type;
            event.detail = keycode;
            event.time = XCB_CURRENT_TIME;
            event.root = root;
            event.event = window;
            event.child = XCB_NONE;
            event.event_x = event.event_y = event.root_x = event.root_y = 1;
            event.same_screen = 1;
            xcb_send_event(c, 1, window,
                           type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                           reinterpret_cast<const char *>(&event));
        }
        xcb_flush(c);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    xcb_disconnect(c);
    return keycode != 0;
}

struct Figures {
    double cpuPercent = 0;
    int pictures = 0;
    int updates = 0;
    int expected = 0;
    double updatesPerPicture() const { return pictures > 0 ? double(updates) / pictures : 0; }
};

// Measures `seconds` of what process `pid` shows in `watch`, from now.
Figures measure(qint64 pid, const DamageWatch &watch, int seconds)
{
    const double cpuBefore = processCpuSeconds(pid);
    const int picturesBefore = watch.pictures();
    const int updatesBefore = watch.updates();
    QElapsedTimer wall;
    wall.start();
    idleFor(seconds * 1000);
    Figures f;
    const double elapsed = BenchSupport::secondsSince(wall);
    f.cpuPercent = (processCpuSeconds(pid) - cpuBefore) / elapsed * 100;
    f.pictures = watch.pictures() - picturesBefore;
    f.updates = watch.updates() - updatesBefore;
    f.expected = int(std::lround(elapsed * kFrameRate));
    return f;
}

void end(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// One round of the application, as a user starts it; its picture area (in its
// window) and its threads' share of a core are reported too.
std::optional<Figures> playInKadrel(const QString &app, const QString &clip, int seconds, bool firstRun,
                                    QRect &picture, QHash<QByteArray, double> &threads)
{
    QTemporaryDir profile;
    const QDir home(profile.path());
    for (const char *folder : {"config", "data", "cache", "runtime"})
        home.mkpath(QString::fromLatin1(folder));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!firstRun) {
        // The application's settings file (organisation and name "Kadrel").
        QSettings defaults(home.filePath(QStringLiteral("config/Kadrel/Kadrel.conf")), QSettings::IniFormat);
        for (auto guide : {GuidanceStore::Guide::timeline, GuidanceStore::Guide::waveform,
                           GuidanceStore::Guide::quickCut})
            defaults.setValue(GuidanceStore::storageKey(guide), true);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(app, {clip});
    if (!process.waitForStarted(10000))
        return std::nullopt;
    const qint64 pid = process.processId();
    const std::optional<quint32> window = windowOfProcess(pid);
    if (!window) {
        std::fprintf(stderr, "the application's window did not appear\n");
        end(process);
        return std::nullopt;
    }
    // The first picture is on screen and the window has settled once the
    // picture's area is the same a second apart.
    QRect area;
    QElapsedTimer waited;
    waited.start();
    for (QRect last; waited.elapsed() < 60000; last = area) {
        idleFor(1000);
        area = pictureArea(*window);
        if (!area.isEmpty() && area == last)
            break;
    }
    if (area.width() < 100 || area.height() < 100) {
        std::fprintf(stderr, "the application's picture was not found\n");
        end(process);
        return std::nullopt;
    }
    picture = area;
    DamageWatch watch;
    if (!watch.start(*window, area)) {
        std::fprintf(stderr, "XDamage is not available on this X server\n");
        end(process);
        return std::nullopt;
    }
    // "k" plays.
    pressKey(*window, 'k');
    if (!BenchSupport::processEventsUntil([&] { return watch.pictures() >= int(kFrameRate); }, 20000)) {
        std::fprintf(stderr, "the application did not play on \"k\"\n");
        end(process);
        return std::nullopt;
    }
    const QHash<QByteArray, qint64> ticksBefore = threadTicks(pid);
    QElapsedTimer wall;
    wall.start();
    const Figures f = measure(pid, watch, seconds);
    const double elapsed = BenchSupport::secondsSince(wall);
    const QHash<QByteArray, qint64> ticksAfter = threadTicks(pid);
    threads.clear();
    const double tick = double(sysconf(_SC_CLK_TCK));
    for (auto it = ticksAfter.cbegin(); it != ticksAfter.cend(); ++it)
        threads[it.key()] = double(it.value() - ticksBefore.value(it.key())) / tick / elapsed * 100;
    watch.stop();
    end(process);
    // What the application kept beside the clip goes too: the next round opens it as new.
    QDir(QFileInfo(clip).dir().filePath(QStringLiteral("kadrel-data"))).removeRecursively();
    return f;
}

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
    const std::optional<quint32> window = windowOfProcess(process.processId());
    if (!window) {
        std::fprintf(stderr, "mpv's window did not appear\n");
        end(process);
        return std::nullopt;
    }
    DamageWatch watch;
    if (!watch.start(*window, QRect(QPoint(0, 0), windowSize(*window)))) {
        std::fprintf(stderr, "mpv's window could not be watched\n");
        end(process);
        return std::nullopt;
    }
    if (!BenchSupport::processEventsUntil([&] { return watch.pictures() > 0; }, 30000))
        std::fprintf(stderr, "mpv showed no picture\n");
    idleFor(1000);
    const Figures f = measure(process.processId(), watch, seconds);
    watch.stop();
    end(process);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    WindowBench bench(argc, argv);
    const WindowBenchHome &home = bench.home();

    int rounds = 4;
    int seconds = 12;
    int firstRun = 1;
    BenchSupport::takeIntegerOption(argc, argv, "--rounds=", 1, rounds);
    BenchSupport::takeIntegerOption(argc, argv, "--seconds=", 2, seconds);
    BenchSupport::takeIntegerOption(argc, argv, "--first-run=", 0, firstRun);
    QString kadrel = QStringLiteral(KADREL_APP_PATH);
    for (int i = 1; i < argc; ++i) {
        if (qstrncmp(argv[i], "--app=", 6) == 0)
            kadrel = QString::fromLocal8Bit(argv[i] + 6);
    }

    const std::optional<ToolLocator> &tools = bench.tools();
    if (!tools)
        return 1;
    // In a folder of its own, where the application keeps its data beside it.
    // Long enough for the start, the first second and the measured stretch.
    QDir(home.filePath(QString())).mkpath(QStringLiteral("clip"));
    const QString clip = home.filePath(QStringLiteral("clip/clip1080p25.mp4"));
    if (!BenchSupport::makeClip1080p25(*tools, clip, seconds + 10))
        return 1;
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));

    std::printf("%s started with a 1080p25 clip with sound and a fresh profile (first-run guides %s), played with "
                "\"k\"; beside it %s in a window the size of its picture; %d rounds of %d s; %d processors\n",
                qPrintable(kadrel), firstRun ? "offered" : "already dismissed",
                mpv.isEmpty() ? "nothing (mpv is not installed)" : "mpv --vo=x11", rounds, seconds,
                QThread::idealThreadCount());
    std::printf("%-6s %-14s %9s %13s %16s %18s\n", "round", "", "CPU", "pictures", "screen updates",
                "load average");

    std::vector<double> ours, theirs, ratios;
    QHash<QByteArray, double> lastThreads;
    QRect picture;
    bool allShown = true;
    double worstUpdates = 0;
    for (int round = 1; round <= rounds; ++round) {
        const std::optional<Figures> ourRound = playInKadrel(kadrel, clip, seconds, firstRun != 0, picture, lastThreads);
        if (!ourRound) {
            std::printf("%-6d %-14s did not play\n", round, "Kadrel");
            continue;
        }
        const Figures &f = *ourRound;
        ours.push_back(f.cpuPercent);
        allShown = allShown && f.pictures >= f.expected - 1;
        worstUpdates = std::max(worstUpdates, f.updatesPerPicture());
        std::printf("%-6d %-14s %8.1f%% %6d / %-4d %8d (%4.2f) %18s   picture %dx%d\n", round, "Kadrel", f.cpuPercent,
                    f.pictures, f.expected, f.updates, f.updatesPerPicture(), BenchSupport::loadAverage().constData(),
                    picture.width(), picture.height());

        if (mpv.isEmpty())
            continue;
        const std::optional<Figures> other = playInMpv(mpv, clip, picture.size(), seconds);
        if (!other) {
            std::printf("%-6d %-14s did not play\n", round, "mpv --vo=x11");
            continue;
        }
        theirs.push_back(other->cpuPercent);
        ratios.push_back(other->cpuPercent > 0 ? f.cpuPercent / other->cpuPercent : 0);
        std::printf("%-6d %-14s %8.1f%% %6d / %-4d %8d (%4.2f) %18s   ratio %.2f\n", round, "mpv --vo=x11",
                    other->cpuPercent, other->pictures, other->expected, other->updates, other->updatesPerPicture(),
                    BenchSupport::loadAverage().constData(), ratios.back());
    }

    std::printf("the application's threads in the last round (%% of a core):\n");
    for (auto it = lastThreads.cbegin(); it != lastThreads.cend(); ++it) {
        if (it.value() >= 0.5)
            std::printf("  %-24s %5.1f\n", it.key().constData(), it.value());
    }
    std::printf("median CPU: Kadrel %.1f %%", BenchSupport::median(ours));
    if (mpv.isEmpty()) {
        std::printf("; mpv is not installed: no comparison (apt-get install mpv)\n");
    } else {
        std::printf(", mpv %.1f %%; median ratio %.2f (goal: 1.10 at most)\n", BenchSupport::median(theirs),
                    BenchSupport::median(ratios));
    }
    std::printf("every picture shown: %s; most screen updates a picture: %.2f (goal: 1.05 at most)\n",
                allShown ? "yes" : "NO", worstUpdates);
    return 0;
}
