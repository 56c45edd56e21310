#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The presentation and decoding times of a source's video packets around the
// ends of stream-copied segments, and from them where such a copy stops.
//
// ffmpeg ends a stream copy ("-t") by decoding time, so the packets decoded
// before the end but shown at or after it come along: with B-frames the first
// frame of the next segment and a later reference frame, shown twice or as a
// jump when the segments are played one after the other. After the last packet
// (in decoding order) shown before the end, no packet shown before the end is
// left to decode, and nothing decoded earlier refers to a later packet: every
// packet after it can go without breaking a frame. Packets decoded before it
// but shown after the end are references of frames before the end; they stay.
//
// Times are seconds on the source's own clock (ffprobe's pts_time and
// dts_time); segment times are seconds on the timeline, which starts at the
// container's first timestamp (format start_time), as ffmpeg's "-ss" and "-t"
// count them. Pure; callable from any thread.
class VideoPacketTimes
{
public:
    // How far before and after each end the packets are read: more than a
    // frame and the longest reordering (how much later a frame is shown than
    // decoded) of real encoders.
    static constexpr double margin = 1.0;

    // ffprobe's "-read_intervals" for segments ending at `ends` (timeline
    // seconds): `margin` either side of each end, overlapping spans joined, in
    // ascending order ("9.000000%11.000000,19.000000%21.000000").
    static QString readIntervals(QList<double> ends, double containerStart);

    // The container's first timestamp (format.start_time) from ffprobe's JSON
    // report; 0 when the report has none or cannot be read.
    static double containerStart(const QByteArray &fullReport);

    // ffprobe's JSON answer for the intervals ("packets" with "pts_time" and
    // "dts_time", in the order read). A packet read twice (the seek of an
    // interval landed inside the one before) is kept once, where it was first
    // read. None for an answer that is not such JSON.
    static std::optional<VideoPacketTimes> parse(const QByteArray &answer, double containerStart);

    // For a stream copy of [start, end): the decoding time, in seconds after
    // the seek to `start`, past which every packet ffmpeg would still copy is
    // shown at or after the end. `end - start` (what "-t" keeps anyway) when no
    // such packet is decoded before the end, or when the packets read cannot
    // tell: a time missing where it matters, or reordering too long for the
    // margin.
    double decodeLimit(double start, double end) const;

private:
    struct Packet {
        std::optional<double> pts;
        std::optional<double> dts;
    };

    QList<Packet> m_packets; // in decoding order
    double m_containerStart = 0;
    double m_longestReorder = 0;
};
