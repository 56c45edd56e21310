#include "Services/Export/ExportSettingsResolver.h"

#include "Models/KadrelError.h"
#include "Planning/ExportParamsBuilder.h"

#include <QDateTime>
#include <QTime>

#include <algorithm>

namespace {

// Snapshot times are stored to the second; a record read back from the project
// file then equals the one announced.
QDateTime snapshotTime()
{
    QDateTime now = QDateTime::currentDateTimeUtc();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
}

} // namespace

ExportSettingsResolver::ExportSettingsResolver(HardwareProbe hardwareProbe) : m_hardwareProbe(std::move(hardwareProbe))
{
}

QCoro::Task<bool> ExportSettingsResolver::probe(QString encoderName) const
{
    auto probing = m_hardwareProbe(std::move(encoderName));
    co_return co_await std::move(probing);
}

QCoro::Task<bool> ExportSettingsResolver::isHardwareAvailable(SegmentExportSettings settings, std::optional<VideoInfo> videoInfo) const
{
    if (!settings.useHardwareEncoder)
        co_return true;
    const ResolvedVideoCodec codec = ExportParamsBuilder::resolvedCodec(settings, videoInfo ? &*videoInfo : nullptr);
    const QString encoder = ExportParamsBuilder::hardwareEncoderName(codec);
    if (encoder.isEmpty())
        co_return false;
    const bool hasLocalEntry = std::any_of(settings.hardwareEngines.cbegin(), settings.hardwareEngines.cend(),
                                           [](const HardwareEngineSetting &s) { return HardwareEngines::isLocal(s.engine); });
    if (!hasLocalEntry)
        co_return false;
    auto probing = m_hardwareProbe(encoder);
    co_return co_await std::move(probing);
}
QCoro::Task<QSet<HardwareEngine>> ExportSettingsResolver::availableHardwareEngines(ResolvedVideoCodec codec,
                                                                                   SegmentExportSettings settings) const
{
    QSet<HardwareEngine> engines;
    const QString encoder = ExportParamsBuilder::hardwareEncoderName(codec);
    if (!settings.useHardwareEncoder || encoder.isEmpty())
        co_return engines;
    // Only this machine's own engine can be asked about; entries of other
    // engines are passed over.
    for (const HardwareEngineSetting &entry : settings.hardwareEngines) {
        if (!HardwareEngines::isLocal(entry.engine))
            continue;
        auto probing = m_hardwareProbe(encoder);
        if (co_await std::move(probing))
            engines.insert(entry.engine);
        break;
    }
    co_return engines;
}

QCoro::Task<SegmentExportSettings> ExportSettingsResolver::resolveExportSettings(SegmentExportSettings settings,
                                                                                 std::optional<VideoInfo> videoInfo,
                                                                                 QString segmentName) const
{
    if (!settings.useHardwareEncoder)
        co_return settings;
    const ResolvedVideoCodec codec = ExportParamsBuilder::resolvedCodec(settings, videoInfo ? &*videoInfo : nullptr);
    if (codec == ResolvedVideoCodec::av1) {
        settings.useHardwareEncoder = false;
        co_return settings;
    }
    if (settings.hardwareEngines.isEmpty()) {
        if (!settings.downgradeEnabled)
            throw KadrelError::hardwareEncoderUnavailable({segmentName});
        settings.useHardwareEncoder = false;
        co_return settings;
    }
    const QString encoder = ExportParamsBuilder::hardwareEncoderName(codec);
    for (const HardwareEngineSetting &entry : settings.hardwareEngines) {
        if (!HardwareEngines::isLocal(entry.engine) || encoder.isEmpty())
            continue;
        auto probing = m_hardwareProbe(encoder);
        if (co_await std::move(probing)) {
            settings.engine = HardwareEngines::local;
            co_return settings;
        }
    }
    if (!settings.downgradeEnabled)
        throw KadrelError::hardwareEncoderUnavailable({segmentName});
    settings.useHardwareEncoder = false;
    if (!settings.crf) {
        if (!settings.rateControlMode)
            settings.rateControlMode = RateControlMode::crf;
        settings.crf = 23;
        if (!settings.preset)
            settings.preset = EncoderPreset::medium;
    }
    co_return settings;
}

QCoro::Task<SegmentExportSettings> ExportSettingsResolver::resolveForExport(SegmentExportSettings settings,
                                                                            std::optional<VideoInfo> videoInfo,
                                                                            QString sourceAudioCodec,
                                                                            QString segmentName) const
{
    const VideoInfo *info = videoInfo ? &*videoInfo : nullptr;
    const ResolvedVideoCodec codec = ExportParamsBuilder::resolvedCodec(settings, info);
    auto asking = availableHardwareEngines(codec, settings);
    const QSet<HardwareEngine> engines = co_await std::move(asking);
    const auto isAvailable = [engines](HardwareEngine engine) { return engines.contains(engine); };

    switch (ExportParamsBuilder::executionMode(settings, info, sourceAudioCodec, isAvailable)) {
    case ExportExecutionMode::structured: {
        auto resolving = resolveExportSettings(settings, videoInfo, segmentName);
        SegmentExportSettings resolved = co_await std::move(resolving);
        // Frozen from the settings as stored, before any downgrade, so that a
        // replay can still choose hardware on a machine that has it.
        if (ExportTypes::isStreamOrSpecialExport(settings.type))
            resolved.resolvedSnapshots = settings.resolvedSnapshots;
        else
            resolved.resolvedSnapshots = ExportParamsBuilder::makeResolvedSnapshots(settings, info, sourceAudioCodec,
                                                                                    true, snapshotTime());
        resolved.paramVersion = 2;
        co_return resolved;
    }
    case ExportExecutionMode::snapshot:
        if (settings.resolvedSnapshots && settings.resolvedSnapshots->selectedPath(info, sourceAudioCodec, isAvailable))
            co_return settings;
        throw KadrelError::exportSettingsUnavailable();
    case ExportExecutionMode::legacySettings:
    case ExportExecutionMode::snapshotMissing:
    case ExportExecutionMode::snapshotUnusable:
    case ExportExecutionMode::sourceChanged:
        break;
    }
    throw KadrelError::exportSettingsUnavailable();
}
