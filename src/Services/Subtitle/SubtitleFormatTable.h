#pragma once

#include "Services/Subtitle/SubtitleFileFormat.h"
#include "Services/Subtitle/SubtitleImportSource.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

struct SubtitleDocument;

// The subtitle file formats read and written, one row each, in the order they
// are offered to the user. The importer takes a file's reader from the row of
// its extension (a file of no row's extension is refused, never read as
// another format), the exporter a format's writer from its row, and the open
// panels list every row's extension. A new format is a value of
// SubtitleFileFormat and a row here with its reader and writer.
namespace SubtitleFormatTable {

struct Row {
    SubtitleFileFormat format;
    const char *extension; // lower case, without the dot
    // The file's decoded text to what it holds for the open video; throws
    // KadrelError::fileIOFailed for a file it cannot read.
    SubtitleImportSource (*read)(const QString &text, const QString &videoPath, std::optional<qint64> durationMs);
    // The whole file a document makes.
    QByteArray (*write)(const SubtitleDocument &document);
};

std::span<const Row> rows();
const Row &row(SubtitleFileFormat format);
// The row of a file's extension, compared in lower case; none for any other.
const Row *forPath(const QString &path);
// Every row's extension, in the rows' order: the open panels' filter.
QStringList extensions();

} // namespace SubtitleFormatTable
