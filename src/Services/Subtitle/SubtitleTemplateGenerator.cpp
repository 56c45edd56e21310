/*
 * Builds a subtitle document marked as manual from a video's path, duration, language and
 * capabilities; saving it is a separate call that encodes whatever document it is given.
 */
#include "Services/Subtitle/SubtitleTemplateGenerator.h"

#include "Foundation/JsonFileWriter.h"
#include "Localization/L10nKeys/Source.h"
#include "Localization/L10nRuntime.h"

#include <cmath>

namespace SubtitleTemplateGenerator {

std::optional<qint64> millisecondsOf(double seconds)
{
    const double ms = std::round(seconds * 1000.0);
    // Casting an out-of-range double to qint64 is undefined, so the bound sits just inside the
    // type's limit of about 9.22e18; NaN would pass both comparisons, hence isfinite.
    if (!std::isfinite(ms) || ms >= 9.2e18 || ms <= -9.2e18)
        return std::nullopt;
    return qint64(ms);
}

SubtitleDocument makeTemplate(const QString &videoPath, std::optional<double> durationSeconds,
                              const std::optional<QString> &language, const SubtitleCapabilities &capabilities)
{
    SubtitleDocument doc;
    // An unknown duration and one too large to convert both reach the reference as none.
    doc.video = SubtitleVideoRef::ofFile(videoPath, durationSeconds ? millisecondsOf(*durationSeconds) : std::nullopt);
    doc.language = language;
    doc.source.kind = SubtitleSource::Kind::manual;
    doc.source.displayName = L10nRuntime::text(L10nKeys::Source::manual);
    doc.source.createdAt = QDateTime::currentDateTimeUtc();
    doc.capabilities = capabilities;
    return doc;
}

void write(const SubtitleDocument &document, const QString &path)
{
    JsonFileWriter::writeBytes(path, document.encoded());
}

} // namespace SubtitleTemplateGenerator
