/*
 * Gathers what the receipt of a run shows: labels, track conversions, file sizes and an estimate
 * of the bytes cut away. label and conversions produce texts that entries can carry into make,
 * which pairs entries with the written files by position and reads each file's size from disk.
 * make therefore has to run once the outputs are complete and still in place.
 */
#include "Services/Export/ExportReceiptBuilder.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Progress.h"
#include "Models/Export/ExportPresetCatalog.h"
#include "Models/Export/ExportTypeLabel.h"
#include "Models/LocalizedDomain.h"
#include "Planning/ExportOutputCommand.h"
#include "Services/Export/ExportTrackTexts.h"

#include <QFileInfo>

#include <cmath>
#include <limits>

namespace ExportReceiptBuilder {

QString label(const SegmentExportSettings &settings, const PresetNameLookup &userPresetName)
{
    const QString lost = L10n::text(L10nKey(QStringLiteral("segment.export.lostPreset")));
    // Preserved raw settings decide the label before the type is looked at.
    if (settings.preservedRawSettings)
        return lost;
    // Settings of version 1 or lower keep a label of their own only for stream and special
    // exports; other types are shown as lost.
    if (settings.paramVersion <= 1 && !ExportTypes::isStreamOrSpecialExport(settings.type))
        return lost;
    switch (settings.type) {
    case ExportType::master:
    case ExportType::custom:
    case ExportType::audio:
    case ExportType::proxy:
        return LocalizedDomain::exportType(settings.type);
    case ExportType::userPreset:
        // The lookup is tested first, since calling an empty std::function throws.
        if (settings.presetId && userPresetName) {
            if (std::optional<QString> name = userPresetName(*settings.presetId))
                return *name;
        }
        return lost;
    case ExportType::builtinPreset:
        if (settings.presetId && ExportPresetCatalog::spec(*settings.presetId))
            return ExportPresetCatalog::name(*settings.presetId);
        return lost;
    case ExportType::unknownPreset: {
        // A name of spaces only counts as no name and gets the text without one.
        const QString name = settings.presetNameSnapshot.value_or(QString()).trimmed();
        if (!name.isEmpty())
            return L10n::text(L10nKey(QStringLiteral("segment.export.unknownPresetWithName")), {name});
        return L10n::text(L10nKey(QStringLiteral("segment.export.unknownPreset")));
    }
    }
    return lost;
}

QStringList conversions(const SegmentExportSettings &settings, const VideoInfo *videoInfo)
{
    if (!videoInfo || settings.type == ExportType::audio || settings.type == ExportType::proxy)
        return {};
    // The sound codec the run is planned with: the source's first sound stream's.
    QString sourceAudioCodec;
    // Without a sound stream the codec stays empty.
    for (const SourceStream &stream : videoInfo->streams) {
        if (stream.kind == SourceStream::Kind::audio) {
            sourceAudioCodec = stream.codecName;
            break;
        }
    }
    QStringList out;
    const ExportStreamSelection::Selection selection =
        ExportOutputCommand::streamSelection(settings, *videoInfo, sourceAudioCodec);
    for (const ExportTrackTexts::Conversion &conversion : ExportTrackTexts::conversions(selection))
        out.append(L10n::text(L10nKeys::Progress::receiptConverted, {conversion.track, conversion.target}));
    return out;
}

qint64 fileSizeBytes(const QString &path)
{
    if (path.isEmpty())
        return 0;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return 0;
    return std::max<qint64>(info.size(), 0);
}

qint64 discardedBytesEstimate(qint64 sourceSize, double videoDuration, const QList<double> &discardedDurations)
{
    // The negated comparison also rejects a NaN duration.
    if (sourceSize <= 0 || !(videoDuration > 0) || !std::isfinite(videoDuration))
        return 0;
    double sum = 0;
    for (double d : discardedDurations) {
        if (std::isfinite(d) && d > 0)
            sum += d;
    }
    if (!(sum > 0))
        return 0;
    // Capped because the lengths may add up to more than the video. With 1000 source bytes, 100 s
    // of video and 20 s and 30 s discarded, the ratio is 0.5 and the estimate 500.
    const double ratio = std::min(sum / videoDuration, 1.0);
    if (ratio >= 1.0)
        return sourceSize;
    // Checked before the conversion: a double near 2^63 does not fit a qint64.
    const double bytes = double(sourceSize) * ratio;
    if (!(bytes < 9.0e18))
        return sourceSize;
    // A large size can round up when turned into a double, so the result is held to the source
    // size.
    return std::min<qint64>(qint64(bytes), sourceSize);
}

ExportReceipt make(const ExportResult &result, const QList<Entry> &entries, bool coversFullTimeline,
                   const QString &outputDirectory, const Source &source)
{
    ExportReceipt receipt;
    // A probed size is used even when it is 0; the disk is read only without one.
    receipt.sourceSize = source.probedSize ? *source.probedSize : fileSizeBytes(source.path);
    for (int i = 0; i < result.outputFiles.size(); ++i) {
        const QString &path = result.outputFiles.at(i);
        const QFileInfo file(path);
        ExportReceipt::Item item;
        item.id = i;
        item.sizeBytes = fileSizeBytes(path);
        receipt.outputSize += item.sizeBytes;
        // There may be fewer entries than files; the index check keeps a short list from being
        // read past its end.
        if (i < entries.size()) {
            item.name = entries.at(i).name;
            item.typeLabel = entries.at(i).typeLabel;
            item.groupId = entries.at(i).groupId;
            item.conversions = entries.at(i).conversions;
        } else {
            item.name = file.completeBaseName();
            item.typeLabel = ExportTypeLabel::text(QStringLiteral("master"), QStringLiteral("master"));
        }
        item.format = file.suffix().toUpper();
        receipt.items.append(item);
    }
    receipt.sourceName = QFileInfo(source.path).fileName();
    // The estimate is made only for a run that covers the full timeline; otherwise 0 is reported.
    receipt.discardedBytes = coversFullTimeline
        ? discardedBytesEstimate(receipt.sourceSize, source.videoDuration, source.discardedDurations)
        : 0;
    receipt.coversFullTimeline = coversFullTimeline;
    receipt.outputDirectory = outputDirectory;
    return receipt;
}

} // namespace ExportReceiptBuilder
