#pragma once

#include "Services/MovBoxes.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <limits>
#include <optional>

// The samples of one track of an MP4/MOV index, read from its sample tables:
// their times ("stts", "ctts"), which are keyframes ("stss"), and where their
// bytes lie in the file ("stsz" or "stz2", "stsc", "stco"/"co64"). Every
// reader of an index walks its samples here: the player's span of shown
// frames (MovShownFrames), the frame list and where decoding starts
// (MovVideoTrack), the edit-list cut (MovEditListTrim).
//
// Nothing is taken on trust: every table must hold the entries it claims, the
// tables must agree on the number of samples, and a track may claim no more
// samples than the bound every reader of an index keeps to
// (MovBoxes::claimsFit), which is checked before any sample is made. A
// damaged or crafted index is refused, never walked past what it holds.
// Samples whose bytes lie past the file's end are listed as the index gives
// them, but not held: the file was cut short, and `dataEnd` says how far its
// index reaches.
namespace MovSampleTable {

struct Sample {
    qint64 decodeTime = 0;      // media ticks
    qint64 compositionTime = 0; // media ticks: when the frame is shown, before the edit list
    qint64 duration = 0;        // media ticks
    qint64 offset = 0;          // bytes from the file's start
    quint32 size = 0;           // bytes
    bool sync = true;           // listed as a keyframe (every sample, without "stss")
};

struct Track {
    quint32 mediaScale = 0; // ticks a second
    QByteArray handler;     // "vide", "soun", …
    // The sample description's format ("avc1", "hvc1", "mp4a", …) and its
    // configuration box ("avcC", "hvcC"; empty for other formats).
    QByteArray format;
    QByteArray configuration;
    QList<Sample> samples; // in decoding order
    // How many of them, from the first, the file holds whole: a recording
    // cut off in the writing lists samples whose bytes end past the file's
    // end (and so every one after them), which nothing decodes.
    qsizetype held = 0;
    qint64 dataEnd = 0;    // where the bytes of the sample that lies furthest end
};

// Why a track's tables were not read.
enum class Refusal {
    unreadable,    // missing, disagreeing or damaged tables
    tooManySamples // more samples than an index may claim (MovBoxes::claimsFit)
};

// The samples of `trak` (a box of `moov`, a "moov" held whole with its
// header) of a file of `fileSize` bytes; none when its tables are missing,
// disagree, do not fit or claim too many samples (`refusal` says which).
std::optional<Track> read(const QByteArray &moov, const MovBoxes::Box &trak, qint64 fileSize,
                          Refusal *refusal = nullptr);
// How many tracks `read` has walked since the program began: what the tests
// count the walks of one file's tables by.
quint64 walks();

// Which samples of a track its edit list shows, and where on the movie's
// clock, by the one rule every reader of an index keeps, ffmpeg's (the
// player's picture, the frame list and the export's checks must agree on
// it). Empty edits followed by one edit at normal speed, which is what every
// cut and every camera writes, show the samples whose composition time falls
// inside that edit: a sample that starts before it is hidden, even if it
// lasts into it, and so is one that starts at or after its end. An edit that
// shows the samples for no time shows none of them (ffmpeg discards every
// one). The first sample shown stands at the end of the empty edits and every
// other as far from it as it is in the media, even when the edit begins
// between two frames. Without an edit list every sample is shown at its own
// time.
struct Presentation {
    bool edited = false; // an edit list places the samples
    quint32 mediaScale = 0;
    qint64 mediaStart = std::numeric_limits<qint64>::min();
    qint64 mediaEnd = std::numeric_limits<qint64>::max();
    double emptyLength = 0; // seconds
    // The composition time of the first sample shown; none when none is.
    std::optional<qint64> firstShown;

    bool shows(qint64 compositionTime) const;
    // Where a time of the media (a sample's composition or decoding time)
    // stands on the movie's clock, in seconds.
    double movieTime(qint64 mediaTime) const;
};

// The presentation of `track` (read from `trak` of `moov`, a movie of
// `movieScale` ticks a second), of the samples the file holds; none for an
// edit list of another kind (a dwell, a change of speed, several edits
// showing samples).
std::optional<Presentation> presentation(const QByteArray &moov, const MovBoxes::Box &trak, quint32 movieScale,
                                         const Track &track);

// The one video track of a "moov" (MovBoxes::soleVideoTrack), walked once
// for every reader of it: its samples and which of them are shown.
struct VideoTrack {
    MovBoxes::SoleVideo video;
    Track track;
    // None for an edit list of a kind no cut writes (`presentation`).
    std::optional<Presentation> presentation;
};
// That of `moov` (whole with its header) of a file of `fileSize` bytes; none
// without exactly one video track or when its tables are refused (`read`).
std::optional<VideoTrack> soleVideo(const QByteArray &moov, qint64 fileSize);

} // namespace MovSampleTable
