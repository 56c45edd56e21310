#pragma once

#include "Models/Video/VideoFrameIndex.h"
#include "Services/MovSampleTable.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QFile;

// The video track of an MP4/MOV as a player and an export meet it: where each
// of its samples is shown on the timeline (its edit list applied, as ffmpeg
// applies it), and where decoding can start for its pictures to be whole.
//
// A keyframe in the index is only what the file calls one. Cameras and
// screen recorders write H.264 whose "keyframes" are recovery points of a
// picture refreshed over the frames after them (periodic intra refresh), or
// lean on pictures before them; a file may begin with frames that lean on a
// picture it lacks. Decoding that starts at such a keyframe shows broken or
// no pictures for a while. The pictures of H.264 and HEVC say what they are
// (an IDR, a random access point, a recovery point and its count), and are
// read here where it matters: the first samples of the file, and the
// keyframes a seek or an export would begin at. Other codecs are taken at
// their index's word.
class MovVideoTrack
{
public:
    // The file's one video track; none for a file that is no MP4/MOV, has
    // not exactly one video track, tables that cannot be read or claim more
    // samples than an index may (MovSampleTable), or an edit list that shows
    // no frame or is of a kind no cut writes (MovSampleTable::presentation,
    // the rule the player's span keeps too). A file cut short
    // behind its index is read as its index gives it (isCutShort).
    // `firstTimestamp`: the file's first timestamp on ffmpeg's clock (the
    // timeline's 0).
    static std::optional<MovVideoTrack> open(const QString &path, double firstTimestamp);
    // The same from its "moov" (whole with its header), read from `path` of
    // `fileSize` bytes.
    static std::optional<MovVideoTrack> fromMovie(const QString &path, const QByteArray &moov, qint64 fileSize,
                                                  double firstTimestamp);
    // The same from its video track already walked (MovSampleTable::soleVideo).
    static std::optional<MovVideoTrack> fromTrack(const QString &path, qint64 fileSize,
                                                  const MovSampleTable::VideoTrack &video, double firstTimestamp);
    // The same of a file held open for reading, through which its pictures
    // are read: a file that is checked right after it was written is not
    // opened again for each look at it.
    static std::optional<MovVideoTrack> fromMovie(std::shared_ptr<QFile> file, const QByteArray &moov,
                                                  qint64 fileSize, double firstTimestamp);
    // Whether a video track of that "moov" lists samples past the file's
    // end, whether or not the track holds a picture to read.
    static bool indexReachesPastEnd(const QByteArray &moov, qint64 fileSize);

    // The frames the file shows, from the first whose picture can be decoded:
    // ffmpeg shows none of those before it.
    VideoFrameIndex frameIndex() const;

    // Where decoding must begin for the frame `seconds` stands for to be
    // whole, when a seek there would begin at a keyframe from which it is not
    // (a recovery point too close before it, a picture that leans on others,
    // or one after it: ffmpeg seeks to the first keyframe the index lists
    // when none comes before): its time on the timeline, and whether a seek
    // can land there at all (the index lists a keyframe at or before it);
    // when not, the file is read from its start. None when that keyframe
    // will do, or when nothing better can be told.
    struct DecodeStart {
        double time = 0;
        bool seekable = true;
    };
    std::optional<DecodeStart> earlierDecodeStart(double seconds) const;

    // How long before a target a seek must begin decoding, at most, for the
    // picture there to be whole: 0 for a file whose keyframes all decode on
    // their own.
    double seekPreroll() const;

    // The index lists samples past the file's end (a recording cut off in the
    // writing): ffmpeg reads the first of them in part, flagged as corrupt,
    // and would copy it so.
    bool isCutOff() const { return m_cutOff; }
    // How many samples its index lists past the last one the file holds
    // whole: one for a recording cut off in the writing, more for a file
    // whose data is missing behind its index.
    qsizetype missingSamples() const { return m_missing; }

    qsizetype sampleCount() const { return m_track.samples.size(); }
    // The file ends before the bytes its index points at: it was cut short
    // (a copy or a download that stopped), and the samples past its end are
    // listed but cannot be read.
    bool isCutShort() const { return m_track.dataEnd > m_fileSize; }
    // Where sample `n` (decoding order) stands on the timeline, hidden or not.
    double timeOf(qsizetype n) const { return m_times.at(n); }
    bool isShown(qsizetype n) const { return m_shown.at(n); }

private:
    // What decoding that starts at a sample gives: whether it can start there
    // at all, from when ffmpeg shows its pictures (a recovery point's own
    // count), and from when they are sure to be whole.
    struct Start {
        bool canStart = false;
        double shownFrom = 0;
        double wholeFrom = 0;
    };
    // None when the sample's pictures cannot be read (another codec, a read
    // that fails): its index is taken at its word.
    std::optional<Start> startAt(qsizetype sample) const;
    // The sync sample a seek to `seconds` lands on (decoding order).
    qsizetype landing(double seconds) const;

    enum class Codec { other, h264, hevc };

    QString m_path;
    std::shared_ptr<QFile> m_file; // read instead of opening m_path, when set
    qint64 m_fileSize = 0;
    MovSampleTable::Track m_track;
    QList<double> m_times;       // timeline times, decoding order
    QList<double> m_decodeTimes; // where each is decoded, on the same clock
    QList<bool> m_shown;
    Codec m_codec = Codec::other;
    int m_lengthSize = 4; // bytes of each NAL unit's length
    bool m_cutOff = false;
    qsizetype m_missing = 0;
    mutable QHash<qsizetype, std::optional<Start>> m_starts;
};
