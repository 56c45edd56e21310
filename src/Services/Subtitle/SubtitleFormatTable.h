#pragma once

#include "Services/Subtitle/SubtitleFileFormat.h"
#include "Services/Subtitle/SubtitleImportSource.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

class L10nKey;
struct SubtitleDocument;

// The subtitle file formats read and written, one row each, in the order they
// are offered to the user. The importer takes a file's reader from the row of
// its extension (a file of no row's extension is refused, never read as
// another format), the exporter a format's writer from its row, the open
// panels list every row's extension, and the export sheet offers every row
// with its name, symbol and explanation. A new format is a value of
// SubtitleFileFormat and a row here with its reader, writer and texts.
namespace SubtitleFormatTable {

struct Row {
    SubtitleFileFormat format;
    const char *extension; // lower case, without the dot
    // Its name in the sheets and messages: the text of `nameText` where it has
    // one, else `name` as it is, in every language ("SRT").
    const char *name;
    const L10nKey *nameText;
    // The export sheet's line on what a file of it keeps, and the symbol it is shown with there.
    const L10nKey *explanation;
    const char *symbol;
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
// A format's name and its explanation, in the language shown.
QString name(SubtitleFileFormat format);
QString explanation(SubtitleFileFormat format);

} // namespace SubtitleFormatTable
