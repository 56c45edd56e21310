#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// How the reading of one ffmpeg run's standard error went; logged when the run ends.
struct StderrPumpResult {
    bool eofReached = false;      // standard error was read to its end
    bool sawProgressEnd = false;  // a "progress=end" line was read
    bool stallDetected = false;   // the run was stopped after too long a silence
    bool stallWarned = false;     // the silence warning has been logged
    bool abortedAfterCancel = false; // the process outlived the grace after a cancel and was killed
    std::optional<QString> readError;
    qint64 lineCount = 0;         // non-empty lines processed
    qint64 bytesRead = 0;
    qint64 diagnosticCount = 0;   // lines holding a diagnostic word
    bool outOfSpace = false;      // a line said the output's disk (or quota) is full
    // A line said the end of the output (an MP4's index) could not be
    // written: ffmpeg then exits with 0 all the same.
    bool trailerFailed = false;
    // ffmpeg's last diagnostic lines (at most FFmpegStderrReader::keptErrorLines),
    // oldest first, each without the address of the part that wrote it: why a
    // run that failed failed, in ffmpeg's words.
    QStringList lastErrorLines;
    std::optional<double> firstDataDelay; // seconds from the start to the first bytes
    double duration = 0;          // seconds of reading
    QString lastProgress = QStringLiteral("无进度信息");

    // One log-friendly line: counts, flags, duration and the last progress.
    QString summary() const;
};
