// Launching the application with a video, as a user does from a file manager,
// until the video's first picture is on screen; beside it, when installed, the
// mpv player (plain X11 output, no sound) launched with the same clip on the
// same X server. Rounds alternate between the two, after one unmeasured launch
// of each, and the medians are compared (goal: within 1.2 times mpv).
//
// The clip is 1080p25 with a magenta band across its top: the picture counts as
// shown once the screen holds enough magenta pixels; one look at the screen
// takes some milliseconds (printed), which bounds how finely both are timed.
// The application logs with its own clock time (a message pattern set here),
// so the last round's milestones can be read beside the figure.
//
//   bench_launchbench [--rounds=5] [--log=1] [--mpv=--name=value ...] [--app=path]
//
// --log=0 leaves out the application's timed log of the last round; each
// --mpv= adds an option to mpv's command line; --app= launches another build.

#include "support/BenchSupport.h"
#include "support/XServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <optional>
#include <vector>

#include <unistd.h>

#ifndef KADREL_APP_PATH
#error "KADREL_APP_PATH names the application to launch"
#endif

namespace {

constexpr int kMarkerPixelsNeeded = 40;

// Magenta pixels on a sparse grid of the whole screen.
int markerPixels()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QImage image = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); y += 6) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 6) {
            const QRgb pixel = line[x];
            if (qRed(pixel) > 215 && qGreen(pixel) < 50 && qBlue(pixel) > 215)
                ++count;
        }
    }
    return count;
}

struct Launch {
    double firstPicture = -1; // seconds from the start of the process; below 0: never
    QList<QPair<double, QByteArray>> log;
};

// Starts the program and looks at the screen until the picture shows (at most
// 20 s), then ends it and waits until the screen is clear again.
Launch launch(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    Launch result;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    qint64 startedAt = 0;
    QByteArray pending;
    QObject::connect(&process, &QProcess::readyRead, [&] {
        pending += process.readAll();
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            QByteArray line = pending.left(end);
            double at = BenchSupport::secondsSince(clock);
            // "[<seconds since boot>] ...": the line's own time, from the same clock as ours.
            if (line.startsWith('[')) {
                const qsizetype close = line.indexOf(']');
                bool ok = false;
                const double boot = line.mid(1, close - 1).trimmed().toDouble(&ok);
                if (ok) {
                    at = boot - double(startedAt) / 1000;
                    line = line.mid(close + 2);
                }
            }
            result.log.append({at, line});
            pending.remove(0, end + 1);
        }
    });
    clock.start();
    startedAt = clock.msecsSinceReference();
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        std::fprintf(stderr, "%s could not be started\n", qPrintable(program));
        return result;
    }
    while (clock.elapsed() < 20000 && process.state() == QProcess::Running) {
        if (markerPixels() >= kMarkerPixelsNeeded) {
            result.firstPicture = BenchSupport::secondsSince(clock);
            break;
        }
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    BenchSupport::processEventsUntil([] { return markerPixels() < kMarkerPixelsNeeded; }, 10000);
    return result;
}

double median(std::vector<double> values)
{
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }), values.end());
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

QString figures(const std::vector<double> &values)
{
    QStringList parts;
    for (double v : values)
        parts << (v < 0 ? QStringLiteral("never") : QString::number(v, 'f', 3));
    return parts.join(QStringLiteral(" "));
}

} // namespace

int main(int argc, char **argv)
{
    XServer::ensure(argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    int rounds = 5;
    BenchSupport::takeIntegerOption(argc, argv, "--rounds=", 1, rounds);
    int showLog = 1;
    BenchSupport::takeIntegerOption(argc, argv, "--log=", 0, showLog);

    const std::optional<ToolLocator> tools = BenchSupport::locateTools();
    if (!tools)
        return 1;
    QTemporaryDir home;
    const QString clip = QDir(home.path()).filePath(QStringLiteral("clip1080p25.mp4"));
    if (!BenchSupport::makeClip1080p25(*tools, clip, 20,
                                       QStringLiteral("drawbox=x=0:y=0:w=iw:h=ih/5:color=0xFF00FF@1:t=fill")))
        return 1;
    {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 10; ++i)
            markerPixels();
        std::printf("one look at the screen takes %.1f ms\n", double(t.nsecsElapsed()) / 1e7);
    }
    if (markerPixels() >= kMarkerPixelsNeeded) {
        std::fprintf(stderr, "the screen already shows the clip's magenta; close what shows it\n");
        return 1;
    }

    // The application as on a user's desktop, with its own settings, data and
    // single-instance socket, kept from one round to the next.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString runtime = QDir(home.path()).filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home.path()).filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QDir(home.path()).filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), QDir(home.path()).filePath(QStringLiteral("cache")));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("KADREL_BENCH_UNDER_XVFB"));
    if (!environment.contains(QStringLiteral("QT_MESSAGE_PATTERN")))
        environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("[%{time boot}] %{category}: %{message}"));

    const QStringList apps = BenchSupport::repeatedOption(argc, argv, "--app=");
    const QString kadrel = apps.isEmpty() ? QStringLiteral(KADREL_APP_PATH) : apps.last();
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    QStringList mpvArguments = {QStringLiteral("--no-config"), QStringLiteral("--vo=x11"),
                                QStringLiteral("--ao=null"), QStringLiteral("--pause"), QStringLiteral("--really-quiet")};
    mpvArguments << BenchSupport::repeatedOption(argc, argv, "--mpv=");
    mpvArguments << clip;

    std::printf("launch with a 1080p25 clip until its first picture is on screen; %d rounds; load average %s on %d "
                "processors\n",
                rounds, BenchSupport::loadAverage().constData(), QThread::idealThreadCount());
    // Unmeasured: the first launch fills the disk cache and writes the settings.
    launch(kadrel, {clip}, environment);
    if (!mpv.isEmpty())
        launch(mpv, mpvArguments, environment);

    std::vector<double> ours;
    std::vector<double> theirs;
    Launch last;
    for (int round = 0; round < rounds; ++round) {
        last = launch(kadrel, {clip}, environment);
        ours.push_back(last.firstPicture);
        if (!mpv.isEmpty())
            theirs.push_back(launch(mpv, mpvArguments, environment).firstPicture);
    }

    const double ourMedian = median(ours);
    std::printf("%-16s median %6.3f s   rounds: %s\n", "Kadrel", ourMedian, qPrintable(figures(ours)));
    if (mpv.isEmpty()) {
        std::printf("mpv is not installed: no comparison\n");
    } else {
        const double theirMedian = median(theirs);
        std::printf("%-16s median %6.3f s   rounds: %s\n", "mpv --vo=x11", theirMedian, qPrintable(figures(theirs)));
        std::printf("  (%s)\n", qPrintable(mpvArguments.mid(0, mpvArguments.size() - 1).join(QLatin1Char(' '))));
        if (ourMedian > 0 && theirMedian > 0)
            std::printf("ratio %.2f (goal: 1.2 at most); load average %s\n", ourMedian / theirMedian,
                        BenchSupport::loadAverage().constData());
    }
    if (showLog > 0) {
        std::printf("the application's log in the last round, timed from its launch:\n");
        for (const auto &[at, line] : last.log)
            std::printf("  %6.3f  %s\n", at, line.constData());
        if (last.firstPicture >= 0)
            std::printf("  %6.3f  (first picture on screen)\n", last.firstPicture);
    }
    return 0;
}
