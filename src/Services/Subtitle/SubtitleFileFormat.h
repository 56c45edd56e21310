#pragma once

#include <QFileInfo>
#include <QString>

#include <optional>

// The subtitle file kinds that can be imported, by file extension.
enum class SubtitleFileFormat { canonicalJSON, srt, vtt };

namespace SubtitleFileFormats {

inline QString rawValue(SubtitleFileFormat format)
{
    switch (format) {
    case SubtitleFileFormat::canonicalJSON: return QStringLiteral("json");
    case SubtitleFileFormat::srt: return QStringLiteral("srt");
    case SubtitleFileFormat::vtt: return QStringLiteral("vtt");
    }
    return {};
}

// The kind of a file by its extension, compared in lower case.
inline std::optional<SubtitleFileFormat> fromPath(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    for (SubtitleFileFormat f : {SubtitleFileFormat::canonicalJSON, SubtitleFileFormat::srt, SubtitleFileFormat::vtt})
        if (rawValue(f) == extension)
            return f;
    return std::nullopt;
}

} // namespace SubtitleFileFormats
