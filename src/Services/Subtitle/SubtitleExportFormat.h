#pragma once

#include <QString>

#include <optional>

// The kinds a subtitle document can be exported as, in the order offered to the user.
enum class SubtitleExportFormat { srt, vtt, canonicalJSON };

namespace SubtitleExportFormats {

inline QString rawValue(SubtitleExportFormat format)
{
    switch (format) {
    case SubtitleExportFormat::srt: return QStringLiteral("srt");
    case SubtitleExportFormat::vtt: return QStringLiteral("vtt");
    case SubtitleExportFormat::canonicalJSON: return QStringLiteral("json");
    }
    return {};
}

inline std::optional<SubtitleExportFormat> fromRawValue(const QString &text)
{
    for (auto f : {SubtitleExportFormat::srt, SubtitleExportFormat::vtt, SubtitleExportFormat::canonicalJSON})
        if (rawValue(f) == text)
            return f;
    return std::nullopt;
}

// The extension the save panel proposes.
inline QString fileExtension(SubtitleExportFormat format)
{
    return rawValue(format);
}

} // namespace SubtitleExportFormats
