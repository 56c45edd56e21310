/*
 * Builds the short texts shown for a user's export preset: one summary line and a file name.
 * text() gathers fragments in a fixed order (format, size, frame rate, codec, rate control, then
 * optional notes) and joins them once at the end, so a fragment that doesn't apply leaves no stray
 * separator. The frame rate and bit rate formatters share one number helper and differ only in
 * decimals. Nothing is kept between calls.
 */
#include "Models/Config/UserPresetSummary.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/ExportParams.h"
#include "Localization/L10nKeys/TemplateManager.h"
#include "Models/RawValueEnum.h"

#include <QStringList>

#include <cmath>

namespace UserPresetSummary {

namespace {

QString formatNumber(double value, int decimals)
{
    if (std::isfinite(value) && value == std::round(value))
        return QString::number(qint64(std::round(value)));
    // QString::number is locale-independent: always a point.
    return QString::number(value, 'f', decimals);
}

// Only follow goes through localisation; the codec names read the same in every language. The
// switch has no default, and a value outside the enumerators yields an empty string.
QString codecText(ExportCodec codec)
{
    switch (codec) {
    case ExportCodec::follow:
        return L10n::text(L10nKeys::ExportParams::codecFollow);
    case ExportCodec::h264:
        return QStringLiteral("H264");
    case ExportCodec::hevc:
        return QStringLiteral("HEVC");
    case ExportCodec::av1:
        return QStringLiteral("AV1");
    }
    return QString();
}

} // namespace

QString formatFps(double fps)
{
    return formatNumber(fps, 2);
}

QString formatBitrate(double mbps)
{
    return formatNumber(mbps, 1);
}

QString text(const UserExportPreset &preset)
{
    namespace K = L10nKeys::TemplateManager;
    QStringList parts;
    parts << (preset.format == ExportFormat::mov ? QStringLiteral("mov") : QStringLiteral("mp4"));
    parts << (preset.size ? QString::number(*preset.size) + QLatin1Char('p')
                          : L10n::text(L10nKeys::ExportParams::sizeSourceShort));
    parts << (preset.fps ? formatFps(*preset.fps) : L10n::text(L10nKeys::ExportParams::fpsSourceShort));
    parts << codecText(preset.codec);

    // The hardware entry is looked up only when the preset asks for hardware encoding. If none is
    // selected, the summary falls through to the software branch and shows CRF or CBR instead.
    const auto hardware = preset.useHardwareEncoder ? preset.selectedHardware() : std::nullopt;
    if (hardware) {
        // An entry may lack the number its mode needs, so the line then shows 8 Mbps or quality
        // 50. An entry in quality mode holding 60 reads "q:v 60".
        if (hardware->mode == HardwareControlMode::bitrate)
            parts << QStringLiteral("b:v %1Mbps").arg(formatBitrate(hardware->bitrateMbps.value_or(8.0)));
        else
            parts << QStringLiteral("q:v %1").arg(hardware->quality.value_or(50));
        parts << L10n::text(K::summaryHardware);
    } else {
        if (preset.rateControlMode == RateControlMode::cbr)
            parts << QStringLiteral("CBR %1Mbps").arg(formatBitrate(preset.bitrate));
        else
            parts << QStringLiteral("CRF %1").arg(preset.crf);
        parts << rawValue(preset.preset);
    }
    if (!preset.extraParams.isEmpty())
        parts << L10n::text(K::summaryExtraParams, {qint64(preset.extraParams.size())});
    if (!preset.preserveMetadata)
        parts << L10n::text(K::summaryNoMetadata);
    return parts.join(QStringLiteral(" | "));
}

QString safeFileName(const QString &name)
{
    // Trimming comes after the replacements, and the fallback is tested last so that a name of
    // spaces alone also becomes "preset". For example, " 4K/HDR: v2 " becomes "4K-HDR- v2", while
    // "/" becomes "-" and is kept.
    QString result = name;
    result.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char(':'), QLatin1Char('-'));
    result = result.trimmed();
    return result.isEmpty() ? QStringLiteral("preset") : result;
}

} // namespace UserPresetSummary
