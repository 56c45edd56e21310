#pragma once

#include "Models/Export/ExportFormat.h"
#include "Models/Video/SourceStream.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct VideoInfo;

// Which of the source's streams an output keeps, and how. Left to itself
// ffmpeg writes one picture and one sound stream and drops the rest without a
// word; an export names every stream it keeps instead ("-map 0:<index>"):
//
// - a copy of the picture (the lossless export) keeps every picture stream
//   the container holds (cover art only in MP4); an encode keeps the one it
//   encodes (the primary picture, as the prober picks it);
// - every sound stream, copied where the output copies sound and the
//   container holds the codec, else converted (lossless sound to ALAC, the
//   rest to AAC 320k); an encode's sound settings apply to every one;
// - every subtitle stream MP4/MOV can carry: timed text as it is, text
//   subtitles (SubRip, ASS, WebVTT …) converted to timed text; pictures of
//   text (DVD, Blu-ray) are left out. The cues that began before the cut are
//   clipped to start with the output ("setts"): the muxer would otherwise
//   start the track by an edit inside a cue, which ffmpeg (and mpv) read
//   as starting at the next cue, every cue early. ffmpeg drops what such a
//   filter holds back at the end of a conversion, so a stream to convert is
//   converted ahead of the run (ExportOutputCommand) and copied from there;
// - a timecode stream is written anew by the muxer from the picture's start
//   timecode; other data streams and attachments are left out;
// - each stream keeps its language and its title (in MP4/MOV also as the
//   track's handler name, which ffprobe and some players read as its name)
//   and its default and forced flags (ffmpeg copies those). MOV spells
//   languages as the Macintosh table ffmpeg writes it has them ("fra",
//   "ger"); a language it does not have is dropped by the muxer.
//
// Pure; what it cannot place (a source probed without its streams) gives
// nothing, which leaves the choice to ffmpeg as before.
namespace ExportStreamSelection {

enum class Fate { kept, converted, leftOut };

struct Outcome {
    SourceStream stream;
    Fate fate = Fate::kept;
    QString target; // the codec a converted stream becomes ("alac", "mov_text")
};

struct Selection {
    // The maps in the source's order, then per-stream codecs and labels;
    // they go after the output's codec choices, so that they refine them.
    QStringList args;
    // Every stream of the source, in its order.
    QList<Outcome> outcomes;
    // The subtitle streams (source indexes) converted ahead of the run; the
    // maps name the n-th of them as input n + 1 (ExportOutputCommand).
    QList<int> extractions;
    // The picture a copy keeps that the container cannot hold: ffmpeg would
    // refuse to write the file, so it is never run.
    std::optional<SourceStream> unwritable;
};

// `planArgs`: the output's arguments before the selection's (its codecs,
// "-vn", "-an" …), read as ffmpeg reads them (the last choice counts).
Selection select(const VideoInfo &videoInfo, ExportFormat container, const QStringList &planArgs);

// Whether the container holds the picture stream as it is (by stream copy).
bool holdsVideo(const SourceStream &stream, ExportFormat container);
// The container a copy of the source's pictures is written in: `preferred`,
// unless it cannot hold the primary picture and the other one can (a 3GP's
// H.263, an Ogg's Theora, a Flash video's FLV1 go into MOV only; a MOV's AV1
// or VP9 into MP4 only). One place decides, so the names the export
// previews and the files the run writes agree.
ExportFormat copyContainer(const VideoInfo &videoInfo, ExportFormat preferred);

// Whether the container holds the sound codec as it is. `copying` the picture
// too (the lossless export) counts every codec ffmpeg writes into it;
// otherwise only those the common players play
// (ExportParamsBuilder::containerSupports).
bool holdsAudio(const QString &codecName, ExportFormat container, bool copying);
// Text subtitles ffmpeg can turn into MP4/MOV timed text.
bool isTextSubtitle(const QString &codecName);
// The language code the container keeps for `language` (MOV: the Macintosh
// spelling ffmpeg knows, "fre" → "fra", "deu" → "ger").
QString containerLanguage(const QString &language, ExportFormat container);

} // namespace ExportStreamSelection
