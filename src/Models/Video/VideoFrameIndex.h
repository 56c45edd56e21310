#pragma once

#include <QList>
#include <QtGlobal>

#include <optional>

// Where each picture of a video is shown on the timeline, by the file's own
// timestamps: the times of its primary video stream's frames (less the file's
// first timestamp, the timeline's 0), in the order they are shown.
//
// One rule says which frame a time stands for, for the player and for every
// export alike: the first frame that starts at or after the time, less a
// millisecond. The allowance takes in the rounding a time meets on its way
// (six decimals in a project, a millisecond grid in Matroska, a player's
// clock) and is far below the shortest frame, so a cut that stands a hair
// past a frame's time still begins with that frame, and the segments on
// either side of a cut share none of its frames and lose none.
//
// A file whose timestamps jump back (joined recordings, a recorder that
// restarted its clock) repeats times already on the timeline after the jump:
// only the frames before it are on the timeline, and the index says where the
// jump is.
class VideoFrameIndex
{
public:
    // How far before a frame's own time a time still stands for that frame.
    static constexpr double allowance = 0.001;
    // How far before its target a seek in a file without an index (MPEG-TS)
    // may have to begin for the keyframe before it, while where its
    // keyframes are is not known: all but the rarest encodes have one at
    // least this often.
    static constexpr double unindexedSeekPreroll = 10;

    struct Jump {
        double at = 0;            // the timeline time the frames ran to
        qint64 bytePosition = -1; // where the first packet after it starts in the file

        bool operator==(const Jump &) const = default;
    };

    VideoFrameIndex() = default;
    // `times` in any order; duplicates are kept once. `keyframes`: where the
    // file's keyframes are shown (before the jump), when known.
    explicit VideoFrameIndex(QList<double> times, std::optional<Jump> jump = std::nullopt, double seekPreroll = 0,
                             QList<double> keyframes = {});

    bool isEmpty() const { return m_times.isEmpty(); }
    qsizetype size() const { return m_times.size(); }
    const QList<double> &times() const { return m_times; }
    const std::optional<Jump> &jump() const { return m_jump; }
    // How far before its target a seek must begin decoding to land on it, for
    // a file that has no index to seek to a keyframe by (MPEG-TS): a seek
    // there lands near the time, after the keyframe before it; 0 for others.
    double seekPreroll() const { return m_seekPreroll; }
    // The last keyframe at or before `seconds` (allowing for rounding); none
    // when it is not known or there is none.
    std::optional<double> keyframeAtOrBefore(double seconds) const;
    // Where the keyframes are shown, in order (empty when not known).
    const QList<double> &keyframes() const { return m_keyframes; }

    // The frame a time stands for: the first whose time is at or after
    // `seconds` less the allowance; size() past the last.
    qsizetype frameAt(double seconds) const;
    double timeOf(qsizetype frame) const { return m_times.at(frame); }
    // The time of the frame `seconds` stands for, or of the last frame past it.
    double snapped(double seconds) const;
    // The frame nearest to `seconds`: the one a player showing a frame at
    // that time shows. A player's clock may run a little off ffmpeg's (by
    // the rounding of an edit list), never by half a frame.
    double nearest(double seconds) const;
    // The frame shown after / before the one `seconds` stands for.
    std::optional<double> nextAfter(double seconds) const;
    std::optional<double> previousBefore(double seconds) const;
    double lastFrame() const { return m_times.last(); }
    // The frames of [start, end): those `start` stands for up to the one
    // `end` stands for.
    qsizetype count(double start, double end) const;

    friend bool operator==(const VideoFrameIndex &, const VideoFrameIndex &) = default;

private:
    QList<double> m_times;
    std::optional<Jump> m_jump;
    double m_seekPreroll = 0;
    QList<double> m_keyframes;
};
