#pragma once

#include <QString>

#include <QtGlobal>

// The accumulated progress of one ffmpeg run, built from the key=value lines that
// "-progress pipe:2" writes to standard error. The texts hold what ffmpeg wrote
// (including "N/A"); fields keep their last value until a later line replaces them.
struct FFmpegProgress {
    QString frame;      // first word of the last "frame=" value
    QString fps;        // first word of the last "fps=" value
    QString bitrate;    // first word of the last "bitrate=", unit as written
    QString totalSize;  // last numeric "total_size=", as a 1024-based size text ("1.50MiB")
    QString speed;      // first word of the last "speed=", unit as written
    QString outTime;    // the whole last "out_time=" value
    qint64 outTimeMs = 0; // last numeric "out_time_ms=": microseconds, despite the key's name
    bool hasUpdate = false; // a new out_time_ms was taken; delivered snapshots have it false

    friend bool operator==(const FFmpegProgress &, const FFmpegProgress &) = default;
};
