/*
 * Decides how an output's stored settings run on this machine, asking the injected probe whether
 * the hardware encoder works. resolve keeps a fixed order: codec, usable engines, execution mode,
 * settings, then container, as later steps use the results of earlier ones. Structured settings
 * may be downgraded to software and carry snapshots for a replay; snapshot mode passes the stored
 * settings through; the remaining modes throw. Errors reach the caller when it awaits the task.
 */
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
    // The omitted milliseconds default to 0: 12:30:45.678 becomes 12:30:45.000.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
}

// The settings of a structured export as this machine runs them: the local
// hardware encoder where it works (`engines`, probed), else software where
// the settings allow it.
SegmentExportSettings settingsForThisMachine(SegmentExportSettings settings, ResolvedVideoCodec codec,
                                             const QSet<HardwareEngine> &engines, const QString &segmentName)
{
    if (!settings.useHardwareEncoder)
        return settings;
    // AV1 goes to software even when downgrading is not allowed, so this test stands before the
    // ones that throw.
    if (codec == ResolvedVideoCodec::av1) {
        settings.useHardwareEncoder = false;
        return settings;
    }
    if (settings.hardwareEngines.isEmpty()) {
        if (!settings.downgradeEnabled)
            throw KadrelError::hardwareEncoderUnavailable({segmentName});
        settings.useHardwareEncoder = false;
        return settings;
    }
    if (engines.contains(HardwareEngines::local)) {
        settings.engine = HardwareEngines::local;
        return settings;
    }
    if (!settings.downgradeEnabled)
        throw KadrelError::hardwareEncoderUnavailable({segmentName});
    settings.useHardwareEncoder = false;
    // A stored CRF leaves rate control and preset as they are. Without one, CRF 23 is set, and the
    // mode and preset only where missing: with neither stored, the output runs as crf, 23, medium.
    if (!settings.crf) {
        if (!settings.rateControlMode)
            settings.rateControlMode = RateControlMode::crf;
        settings.crf = 23;
        if (!settings.preset)
            settings.preset = EncoderPreset::medium;
    }
    return settings;
}

} // namespace

ExportSettingsResolver::ExportSettingsResolver(HardwareProbe hardwareProbe) : m_hardwareProbe(std::move(hardwareProbe))
{
}

// The coroutines here take their arguments by value, since a reference could dangle once the
// coroutine suspends.
QCoro::Task<bool> ExportSettingsResolver::probe(QString encoderName) const
{
    auto probing = m_hardwareProbe(std::move(encoderName));
    co_return co_await std::move(probing);
}

// Software settings need no hardware and count as available. Otherwise the codec must have a
// hardware encoder name, the list must hold a local entry, and the probe has the last word;
// downgradeEnabled plays no part.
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
        // Stops at the first local entry, so duplicates do not start a second probe.
        break;
    }
    co_return engines;
}

QCoro::Task<ExportSettingsResolver::Resolved> ExportSettingsResolver::resolve(SegmentExportSettings settings,
                                                                              std::optional<VideoInfo> videoInfo,
                                                                              QString sourceAudioCodec,
                                                                              QString segmentName) const
{
    // Points into the coroutine's own copy, so it stays valid across the co_await below.
    const VideoInfo *info = videoInfo ? &*videoInfo : nullptr;
    Resolved resolved;
    resolved.codec = ExportParamsBuilder::resolvedCodec(settings, info);
    auto asking = availableHardwareEngines(resolved.codec, settings);
    resolved.engines = co_await std::move(asking);
    // Captures a copy of the set, so clearing resolved.engines later does not change its answers.
    const auto isAvailable = [engines = resolved.engines](HardwareEngine engine) { return engines.contains(engine); };

    resolved.mode = ExportParamsBuilder::executionMode(settings, info, sourceAudioCodec, isAvailable);
    switch (resolved.mode) {
    case ExportExecutionMode::structured:
        resolved.settings = settingsForThisMachine(settings, resolved.codec, resolved.engines, segmentName);
        // Frozen from the settings as stored, before any downgrade, so that a
        // replay can still choose hardware on a machine that has it.
        if (ExportTypes::isStreamOrSpecialExport(settings.type))
            resolved.settings.resolvedSnapshots = settings.resolvedSnapshots;
        else
            resolved.settings.resolvedSnapshots = ExportParamsBuilder::makeResolvedSnapshots(
                settings, info, sourceAudioCodec, true, snapshotTime());
        // Set only on this path; a snapshot replay keeps its stored version.
        resolved.settings.paramVersion = 2;
        break;
    case ExportExecutionMode::snapshot:
        // A replay needs a snapshot path that suits this source, sound codec and set of engines;
        // without one it fails here instead of falling back to a fresh resolution.
        if (!settings.resolvedSnapshots || !settings.resolvedSnapshots->selectedPath(info, sourceAudioCodec, isAvailable))
            throw KadrelError::exportSettingsUnavailable();
        resolved.settings = settings;
        break;
    case ExportExecutionMode::legacySettings:
    case ExportExecutionMode::snapshotMissing:
    case ExportExecutionMode::snapshotUnusable:
    case ExportExecutionMode::sourceChanged: throw KadrelError::exportSettingsUnavailable();
    }
    // Has to follow the switch, which may have turned hardware off.
    if (!resolved.settings.useHardwareEncoder)
        resolved.engines.clear();
    // Taken from the resolved settings and not the stored ones, so it reflects a downgrade or new
    // snapshots.
    resolved.container = ExportParamsBuilder::resolvedOutputContainer(resolved.settings, info);
    co_return resolved;
}
