#pragma once

#include "Platform/ToolLocator.h"
#include "support/TestMedia.h"

#include <QCoroTask>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

#include <exception>
#include <optional>

// Tool locators for tests of the media services: the real ffmpeg/ffprobe from
// PATH, or a fake tool script standing in for one of them.
namespace MediaToolTestSupport {

inline ToolLocator systemTools()
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    return ToolLocator(ffmpeg, ffprobe, std::nullopt, ToolSource::systemPath);
}

// A locator whose ffprobe is a shell script with `body` (in `directory`);
// ffmpeg stays the real one.
inline QString nextScriptPath(const QString &directory, const char *tool)
{
    static int counter = 0;
    return directory + QStringLiteral("/fake-%1-%2").arg(QLatin1String(tool)).arg(++counter);
}

inline ToolLocator fakeProbe(const QString &directory, const QString &body)
{
    const QString script = TestMedia::writeScript(nextScriptPath(directory, "ffprobe"), body);
    return ToolLocator(systemTools().ffmpegURL(), script, std::nullopt, ToolSource::systemPath);
}

// A locator whose ffmpeg is a shell script with `body`; ffprobe stays the real one.
inline ToolLocator fakeFFmpeg(const QString &directory, const QString &body)
{
    const QString script = TestMedia::writeScript(nextScriptPath(directory, "ffmpeg"), body);
    return ToolLocator(script, systemTools().ffprobeURL(), std::nullopt, ToolSource::systemPath);
}

// A locator whose ffprobe lists the packets of parts of a file only (asked
// with "-read_intervals"): asked for those of the whole file, it fails.
// Every other question goes to the real one.
inline ToolLocator wholeReadsRefused(const QString &directory)
{
    const QString body = QStringLiteral("case \"$*\" in *packet=stream_index*)\n"
                                        "  case \"$*\" in *-read_intervals*) ;; *) exit 1 ;; esac ;;\n"
                                        "esac\n"
                                        "exec '%1' \"$@\"\n")
                             .arg(systemTools().ffprobeURL());
    const QString script = TestMedia::writeScript(nextScriptPath(directory, "ffprobe"), body);
    return ToolLocator(systemTools().ffmpegURL(), script, std::nullopt, ToolSource::systemPath);
}

} // namespace MediaToolTestSupport
