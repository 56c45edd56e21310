/*
 * Describes a file through one QFileInfo; a missing file still gives a reference, with path and
 * duration only.
 */
#include "Models/Subtitle/SubtitleVideoRef.h"

#include <QFileInfo>

SubtitleVideoRef SubtitleVideoRef::ofFile(const QString &path, std::optional<qint64> durationMs)
{
    SubtitleVideoRef ref{path, durationMs, std::nullopt, std::nullopt};
    const QFileInfo info(path);
    if (!path.isEmpty() && info.exists()) {
        ref.sizeBytes = info.size();
        // An invalid time leaves `modifiedAt` none.
        const QDateTime modified = info.lastModified();
        if (modified.isValid())
            ref.modifiedAt = modified.toUTC();
    }
    return ref;
}
