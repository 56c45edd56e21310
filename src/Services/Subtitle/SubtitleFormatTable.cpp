/*
 * Holds one constant table that ties each format to its extension, texts, reader and writer, and
 * answers lookups by scanning it. Callers get references and pointers into the table, valid for
 * the whole run of the program. Importer and exporter are reached through function pointers, so
 * adding a format needs no branch in the lookups.
 */
#include "Services/Subtitle/SubtitleFormatTable.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/SubtitleExport.h"
#include "Localization/L10nKeys/SubtitleFormat.h"
#include "Models/Subtitle/SubtitleDocument.h"
#include "Services/Subtitle/SubtitleExporter.h"
#include "Services/Subtitle/SubtitleImporter.h"

#include <QFileInfo>

namespace SubtitleFormatTable {

namespace {

namespace E = L10nKeys::SubtitleExport;

// A row with a null name must have a nameText, since name() falls back on the plain string. The
// lambdas capture nothing, which lets them convert to function pointers; the JSON reader drops the
// video path and duration because its importer function takes only the text.
const Row kRows[] = {
    {SubtitleFileFormat::srt, "srt", "SRT", nullptr, &E::srt, "captions.bubble", &SubtitleImporter::readSubRip,
     [](const SubtitleDocument &document) { return SubtitleExporter::makeSRT(document.cues).toUtf8(); }},
    {SubtitleFileFormat::vtt, "vtt", "VTT", nullptr, &E::vtt, "globe", &SubtitleImporter::readWebVTT,
     [](const SubtitleDocument &document) { return SubtitleExporter::makeVTT(document.cues).toUtf8(); }},
    {SubtitleFileFormat::canonicalJSON, "json", nullptr, &L10nKeys::SubtitleFormat::canonicalJSON, &E::json,
     "curlybraces",
     [](const QString &text, const QString &, std::optional<qint64>) {
         return SubtitleImporter::readCanonicalJSON(text);
     },
     [](const SubtitleDocument &document) { return document.encoded(); }},
};

} // namespace

std::span<const Row> rows()
{
    return kRows;
}

const Row &row(SubtitleFileFormat format)
{
    for (const Row &row : kRows)
        if (row.format == format)
            return row;
    // Not reached: every value of SubtitleFileFormat has its row (SubtitleFormatTableTest).
    Q_ASSERT(false);
    return kRows[0];
}

const Row *forPath(const QString &path)
{
    // Only the part after the last dot counts: "talk.en.SRT" gives "srt". A path without a suffix
    // gives an empty string, which matches no row.
    const QString extension = QFileInfo(path).suffix().toLower();
    for (const Row &row : kRows)
        if (extension == QLatin1StringView(row.extension))
            return &row;
    return nullptr;
}

QStringList extensions()
{
    QStringList list;
    for (const Row &row : kRows)
        list.append(QString::fromLatin1(row.extension));
    return list;
}

QString name(SubtitleFileFormat format)
{
    const Row &r = row(format);
    return r.nameText ? L10n::text(*r.nameText) : QString::fromLatin1(r.name);
}

QString explanation(SubtitleFileFormat format)
{
    return L10n::text(*row(format).explanation);
}

} // namespace SubtitleFormatTable
