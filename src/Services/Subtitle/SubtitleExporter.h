#pragma once

#include "Models/Subtitle/SubtitleDocument.h"
#include "Services/Subtitle/SubtitleExportFormat.h"

#include <QByteArray>
#include <QString>

#include <vector>

// Writes a subtitle document as SubRip, WebVTT or our JSON document. Cues are
// written in the document's order, none left out; SRT and WebVTT carry only
// times and texts, escaped as SubtitleTextEscaping describes so that the
// importer reads every text back as it is. Writes are whole and atomic; errors of
// the encoder (JsonWriteError) and of the file system are thrown.
namespace SubtitleExporter {

void exportDocument(const SubtitleDocument &document, SubtitleExportFormat format, const QString &path);

// The file's bytes without writing them.
QByteArray render(const SubtitleDocument &document, SubtitleExportFormat format);

QString makeSRT(const std::vector<SubtitleCue> &cues);
QString makeVTT(const std::vector<SubtitleCue> &cues);
// "hh:mm:ss" + separator + "mmm"; negative times as 0; hours grow past two digits.
QString timecode(qint64 ms, QChar separator);

} // namespace SubtitleExporter
