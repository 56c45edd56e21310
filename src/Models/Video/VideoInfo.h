#pragma once

#include "Models/Video/SourcePixelFormat.h"
#include "Models/Video/SourceStream.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// What the prober found out about one video file. A plain value, safe to copy
// between threads.
struct VideoInfo {
    QString fileName;       // last path component, with extension
    QString filePath;       // full path
    // Seconds from the first frame (the container's first timestamp, where
    // ffmpeg's "-ss" counts from; the timeline's 0) to the end; 0 when unknown.
    double duration = 0;
    int width = 0;          // primary video stream, 0 when unknown
    int height = 0;
    QString format;         // the file name's extension in lower case
    double frameRate = 0;   // primary video stream, 0 when unknown
    qint64 fileSize = 0;    // bytes, 0 when unavailable
    int rotation = 0;       // degrees, 0...359
    double audioStartTime = 0; // first audio stream, on the timeline; never negative
    double audioDuration = 0;  // first audio stream, 0 when unknown
    QString colorSpace;
    QString colorRange;
    int bitDepth = 0;
    QString codecName;
    QString pixFmt;
    QString audioCodecName;
    std::optional<int> audioBitrateKbps;
    QString profile;
    // Where the player's clock stands at the timeline's 0 when it plays this
    // file: the first timestamp of an MP4/MOV, whose edit lists it follows
    // from the movie's own zero; for Matroska, whose clock it starts at the
    // file's first packet, the first timestamp less that packet's time (at or
    // below 0); 0 for the others.
    double playerClockStart = 0;
    // How far the player's duration reaches past the file's end on its
    // clock. It gives a Matroska file's length from the container's
    // zero while its clock starts at the first packet: that packet's time;
    // 0 for the others.
    double playerDurationOffset = 0;
    // The container has no index to seek to a keyframe by (MPEG-TS, MPEG-PS):
    // a seek lands near the time, not on the keyframe before it.
    bool seeksWithoutIndex = false;
    // Every stream of the file, in the file's order.
    QList<SourceStream> streams;
    // Where the data an MP4/MOV's index points at ends, when that is past the
    // file's end (fileSize): the file was cut short, and what lies past its
    // end is listed but cannot be read. 0 for a whole file.
    qint64 indexedDataEnd = 0;

    SourcePixelFormat sourcePixelFormat() const
    {
        return SourcePixelFormat(pixFmt, bitDepth, profile, colorRange);
    }

    bool operator==(const VideoInfo &) const = default;
};
