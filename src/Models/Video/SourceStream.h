#pragma once

#include <QString>
#include <QtGlobal>

// One stream of a source file as the prober read it: what an export keeps of
// it, converts or leaves out, and the labels it carries over. A plain value.
struct SourceStream {
    enum class Kind { video, audio, subtitle, data, attachment, other };

    int index = 0; // the stream's place in the file, as "-map 0:<index>" names it
    Kind kind = Kind::other;
    QString codecName; // "h264", "aac", "subrip"; empty when the prober names none
    QString codecTag;  // "avc1", "tmcd"; empty when none
    QString language;  // as tagged ("eng", "fre"); empty when none
    QString title;     // the stream's own title; empty when none
    QString fileName;  // an attachment's file name
    QString timecode;  // the start timecode a video or timecode stream carries ("01:00:00:00")
    bool isDefault = false;
    bool isForced = false;
    bool isAttachedPicture = false; // cover art, not a picture that plays
    // The packets the container lists for the stream and how long it lasts
    // (seconds); 0 when it lists none (Matroska, MPEG-TS) or gives no length.
    qint64 frameCount = 0;
    double duration = 0;

    bool operator==(const SourceStream &) const = default;
};
