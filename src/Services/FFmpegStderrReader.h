#pragma once

#include "Models/FFmpegProgress.h"
#include "Services/StderrPumpResult.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QStringView>

#include <functional>

// Turns the raw bytes of ffmpeg's standard error into lines and the lines into
// progress snapshots. Lines end at a newline or a carriage return (ffmpeg's status
// line rewrites itself with carriage returns only). A line that is not UTF-8 is
// dropped. Only the current partial line is held, and at most `maxPendingBytes` of it.
class FFmpegStderrReader
{
public:
    using ProgressHandler = std::function<void(const FFmpegProgress &)>;

    // A longer unterminated line is dropped rather than held in memory.
    static constexpr qsizetype maxPendingBytes = 1 << 20;
    // Only the first diagnostic lines of a run are logged; the rest are counted.
    static constexpr qint64 maxLoggedDiagnostics = 12;
    // How many of the last diagnostic lines the result keeps (lastErrorLines).
    static constexpr qsizetype keptErrorLines = 3;

    // `onProgress` gets a snapshot after each line that set a new out time.
    explicit FFmpegStderrReader(ProgressHandler onProgress);

    // Processes a block of bytes; complete lines are handled at once.
    void feed(QByteArrayView bytes);
    // End of the output: processes a last line that has no line end.
    void finish();

    const StderrPumpResult &result() const { return m_result; }
    StderrPumpResult &result() { return m_result; }
    const FFmpegProgress &progress() const { return m_progress; }

    // Whether the line holds one of ffmpeg's diagnostic words ("error", "invalid", …).
    static bool isDiagnosticLine(QStringView line);
    static bool isDiagnosticLine(QByteArrayView utf8Line);
    // Whether the line reports a write refused for want of space: ffmpeg
    // prints the C library's text of ENOSPC or EDQUOT after what it was writing.
    static bool isOutOfSpaceLine(QStringView line);
    // The line as the user reads it: "[mp4 @ 0x55d0c8a0] Could not find tag …"
    // gives "[mp4] Could not find tag …" (the address tells them nothing).
    static QString withoutAddress(const QString &line);
    // "frame=… speed=… bitrate=… out_time=…" of the fields present, or "无进度信息".
    static QString progressSummary(const FFmpegProgress &progress);

private:
    void processLine(QByteArrayView raw);
    void maybeLogProgress();

    ProgressHandler m_onProgress;
    StderrPumpResult m_result;
    FFmpegProgress m_progress;
    QByteArray m_pending;
    bool m_discardingLongLine = false;
    QElapsedTimer m_started;
    qint64 m_lastProgressLogMs = 0;
};
