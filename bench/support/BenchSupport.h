#pragma once

// Pieces the benchmark programs share: the command line split between a
// program's own option and Google Benchmark, the run inside a Qt application,
// the tools located as the application finds them, and a bare ffmpeg run to
// compare against.
#include "Platform/ToolLocatorCheck.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace BenchSupport {

// Runs the event loop until `condition` holds or `timeoutMs` passed, looking
// every 20 ms (the loop sleeps in between, so the waiting costs no processor
// time of its own).
inline bool processEventsUntil(const std::function<bool()> &condition, int timeoutMs)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer timer;
    timer.start();
    bool met = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        met = condition();
        if (met || timer.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(20);
    loop.exec();
    return met;
}

// Keeps the named log channels quiet ("com.kadrel.app.*=false"), so the
// figures stay readable.
inline void silenceLogs(const char *filterRules)
{
    QLoggingCategory::setFilterRules(QString::fromLatin1(filterRules));
}

// Takes "<prefix><n>" (say "--segments=40") out of the command line into
// `value`, raised to `minimum` at least; returns the rest for Google Benchmark.
inline std::vector<char *> takeIntegerOption(int argc, char **argv, const char *prefix, int minimum, int &value)
{
    const std::size_t prefixLength = std::strlen(prefix);
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix, prefixLength) == 0)
            value = std::max(minimum, std::atoi(argv[i] + prefixLength));
        else
            rest.push_back(argv[i]);
    }
    return rest;
}

// The text after `prefix` of every argument that starts with it (say each
// "--mpv=name=value"), in the order given.
inline QStringList repeatedOption(int argc, char **argv, const char *prefix)
{
    const std::size_t prefixLength = std::strlen(prefix);
    QStringList values;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix, prefixLength) == 0)
            values.append(QString::fromUtf8(argv[i] + prefixLength));
    }
    return values;
}

// Runs the registered benchmarks with the given command line.
inline void runRegistered(std::vector<char *> arguments)
{
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

// The whole main of a program whose benchmarks register themselves: a Qt
// application with the named log channels quiet, then the benchmarks.
inline int runInCoreApplication(int argc, char **argv, const char *silencedLogs)
{
    QCoreApplication app(argc, argv);
    silenceLogs(silencedLogs);
    runRegistered(std::vector<char *>(argv, argv + argc));
    return 0;
}

// ffmpeg and ffprobe as the application finds them (system folders allowed);
// none, after saying so on standard error, when they are missing.
inline std::optional<ToolLocator> locateTools()
{
    const ToolLocatorCheck check = ToolLocator::check(std::nullopt, true);
    if (!check.locator)
        std::fprintf(stderr, "ffmpeg and ffprobe not found\n");
    return check.locator;
}

// One ffmpeg run with no input from the terminal and its output discarded, as a
// bare baseline; true when it exits with status 0.
inline bool runBareFFmpeg(const ToolLocator &tools, const QStringList &arguments)
{
    QProcess process;
    process.setProgram(tools.ffmpegURL());
    process.setArguments(QStringList{QStringLiteral("-nostdin")} + arguments);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    return process.waitForFinished(-1) && process.exitCode() == 0;
}

// A 1080p25 H.264 clip of `seconds` with a 440 Hz tone, as a camera or a
// screen recorder would give; `videoFilter` (say a drawbox) is applied to the
// picture. False, after saying so on standard error, when it cannot be made.
inline bool makeClip1080p25(const ToolLocator &tools, const QString &path, int seconds,
                            const QString &videoFilter = {})
{
    const QString duration = QString::number(seconds);
    QString picture = QStringLiteral("testsrc2=size=1920x1080:rate=25:duration=") + duration;
    if (!videoFilter.isEmpty())
        picture += QLatin1Char(',') + videoFilter;
    const bool made = runBareFFmpeg(
        tools, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), picture, QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("sine=frequency=440:sample_rate=48000:duration=") + duration, QStringLiteral("-c:v"),
                QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
                QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                QStringLiteral("-shortest"), path});
    if (!made)
        std::fprintf(stderr, "the clip could not be made\n");
    return made;
}

// The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them.
inline QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "?";
    return file.readAll().split(' ').mid(0, 3).join(' ');
}

inline double secondsSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}


// The middle of `values` (the mean of the two middle ones for an even count); 0 for none.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The value `share` of the way up `values` in order (0.9: the 90th percentile); 0 for none.
inline double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(share * double(values.size())))];
}

} // namespace BenchSupport
