#pragma once

#include "Services/MovBoxes.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <optional>

// The samples of one track of an MP4/MOV index, read from its sample tables:
// their times ("stts", "ctts"), which are keyframes ("stss"), and where their
// bytes lie in the file ("stsz", "stsc", "stco"/"co64").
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

} // namespace MovSampleTable
