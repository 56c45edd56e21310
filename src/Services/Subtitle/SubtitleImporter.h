#pragma once

#include "Foundation/TextEncodingDetection.h"
#include "Models/Subtitle/SubtitleCue.h"
#include "Services/Subtitle/SubtitleImportSource.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// Reads a subtitle file the user picked (SubRip, WebVTT or our JSON document)
// into a document for the open video. Cue texts are read as
// SubtitleTextEscaping describes (tags dropped, escapes undone). Lenient with
// content (a bad timing line costs that cue and a warning, one for a whole run
// of them, so that no cue is lost unseen), strict with form: a file whose kind, text
// encoding, JSON syntax, schema or structure cannot be read is refused with
// KadrelError::fileIOFailed naming what failed. Saves nothing; stateless and
// blocking, so callers run it off the interface thread.
namespace SubtitleImporter {

// Larger files are refused before they are read: no real subtitle file comes
// near it, and reading and parsing one would take the memory and time of a
// crafted one.
inline constexpr qint64 maxFileBytes = 64LL * 1024 * 1024;

SubtitleImportSource read(const QString &filePath, const QString &videoPath, std::optional<qint64> durationMs);

// The steps, for tests and benchmarks.

// The file's text as TextEncodingDetection reads it: UTF-8 (one leading BOM
// dropped), UTF-16 or UTF-32 by its mark or its zero bytes, else the legacy
// encoding the detection is sure of. No text when none of them fits or the
// detection is not sure, and none for text its BOM names but that is damaged
// (a lone surrogate, a code point past U+10FFFF, a cut-off unit). `tried`
// names what was tried, in order, the detectors with what each named
// ("uchardet (WINDOWS-1252)"); `encoding` what the text was read in;
// `mixture` where a file is UTF-8 in part and another encoding elsewhere;
// `damage` where text its mark names stops being characters.
struct TextDecoding {
    std::optional<QString> text;
    QString encoding;
    QStringList tried;
    std::optional<TextEncodingDetection::Mixture> mixture;
    std::optional<TextEncodingDetection::Damage> damage;
};
TextDecoding decode(const QByteArray &bytes);
std::optional<QString> decodeText(const QByteArray &bytes);

struct TextParse {
    std::vector<SubtitleCue> cues;
    QStringList warnings;
};
TextParse parseSRT(const QString &text);
TextParse parseVTT(const QString &text);

// The readers of SubtitleFormatTable's rows: a file's text to what it holds
// for the open video.
SubtitleImportSource readSubRip(const QString &text, const QString &videoPath, std::optional<qint64> durationMs);
SubtitleImportSource readWebVTT(const QString &text, const QString &videoPath, std::optional<qint64> durationMs);

// "[hh:]mm:ss[,.]fff" to milliseconds. Every piece must be decimal digits;
// minutes and seconds 0-59; hours unbounded up to what 64-bit milliseconds hold.
std::optional<qint64> parseTimecode(QStringView text);
std::optional<std::pair<qint64, qint64>> parseTimecodeLine(QStringView line);

SubtitleImportSource readCanonicalJSON(const QString &text);

} // namespace SubtitleImporter
