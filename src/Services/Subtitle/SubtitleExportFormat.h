#pragma once

#include "Services/Subtitle/SubtitleFileFormat.h"
#include "Services/Subtitle/SubtitleFormatTable.h"

#include <QString>

#include <optional>

// A format a subtitle document is exported as: every format that is read is
// written too, so they are one set (SubtitleFormatTable).
using SubtitleExportFormat = SubtitleFileFormat;

namespace SubtitleExportFormats {

inline QString rawValue(SubtitleExportFormat format)
{
    return QString::fromLatin1(SubtitleFormatTable::row(format).extension);
}

inline std::optional<SubtitleExportFormat> fromRawValue(const QString &text)
{
    for (const SubtitleFormatTable::Row &row : SubtitleFormatTable::rows())
        if (text == QLatin1StringView(row.extension))
            return row.format;
    return std::nullopt;
}

// The extension the save panel proposes.
inline QString fileExtension(SubtitleExportFormat format)
{
    return rawValue(format);
}

} // namespace SubtitleExportFormats
