#pragma once

#include "Models/Video/SourceStream.h"
#include "Planning/ExportStreamSelection.h"

#include <QList>
#include <QString>

#include <optional>

// How the export check, the run and the receipt name the source's tracks and
// what an output makes of them, in the active language: one naming for all,
// so the receipt says what the check said before the run.
namespace ExportTrackTexts {

// "audio track 2 (pcm_s24le, fre, “Commentary”)": the track by its number
// among the tracks of its kind, with what tells it apart.
QString trackName(const SourceStream &stream, int number);
// The same, numbered among the tracks of its kind in `streams` (the source's).
QString trackName(const SourceStream &stream, const QList<SourceStream> &streams);

// The codec a converted track becomes, as the user reads it ("ALAC", "AAC 320k").
QString codecTitle(const QString &codec);

// One track an output converts to fit its container.
struct Conversion {
    QString track;  // trackName()
    QString target; // codecTitle()
};

// The tracks the selection converts, in the source's order.
QList<Conversion> conversions(const ExportStreamSelection::Selection &selection);

// The picture the selection's container cannot hold, named; none when it holds every one it keeps.
std::optional<QString> unwritableTrack(const ExportStreamSelection::Selection &selection);

} // namespace ExportTrackTexts
