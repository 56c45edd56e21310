#include "Services/Subtitle/SubtitleFormatTable.h"

#include "Models/Subtitle/SubtitleDocument.h"
#include "Services/Subtitle/SubtitleExporter.h"
#include "Services/Subtitle/SubtitleImporter.h"

#include <QFileInfo>

namespace SubtitleFormatTable {

namespace {

const Row kRows[] = {
    {SubtitleFileFormat::srt, "srt", &SubtitleImporter::readSubRip,
     [](const SubtitleDocument &document) { return SubtitleExporter::makeSRT(document.cues).toUtf8(); }},
    {SubtitleFileFormat::vtt, "vtt", &SubtitleImporter::readWebVTT,
     [](const SubtitleDocument &document) { return SubtitleExporter::makeVTT(document.cues).toUtf8(); }},
    {SubtitleFileFormat::canonicalJSON, "json",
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

} // namespace SubtitleFormatTable
