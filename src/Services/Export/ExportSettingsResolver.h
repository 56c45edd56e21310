#pragma once

#include "Models/Export/ExportExecutionMode.h"
#include "Models/Export/ExportFormat.h"
#include "Models/Export/HardwareEngine.h"
#include "Models/Export/ResolvedVideoCodec.h"
#include "Models/Export/SegmentExportSettings.h"
#include "Models/Video/VideoInfo.h"

#include <QSet>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

// Turns a segment's stored export settings into the settings it is exported
// with: whether this machine's hardware encoder is used (probed; downgraded to
// software where the settings allow it) and the frozen snapshots a later
// replay runs from. Holds no state besides its hardware answer.
class ExportSettingsResolver
{
public:
    // Whether the named ffmpeg hardware encoder ("h264_vaapi") works here.
    // Never fails.
    using HardwareProbe = std::function<QCoro::Task<bool>(QString encoderName)>;

    // One output's settings as it is exported with, and what they come to
    // on this machine: worked out once, before the run, and handed on to
    // what names and writes the output.
    struct Resolved {
        SegmentExportSettings settings;
        ResolvedVideoCodec codec = ResolvedVideoCodec::h264;
        // The container of the file written (ExportParamsBuilder::resolvedOutputContainer).
        ExportFormat container = ExportFormat::mp4;
        ExportExecutionMode mode = ExportExecutionMode::structured;
        // The engines of the settings' hardware list that work here, as far
        // as the settings use them (none once downgraded to software).
        QSet<HardwareEngine> engines;
    };

    explicit ExportSettingsResolver(HardwareProbe hardwareProbe);

    // False only when the settings ask for a hardware encoder that cannot be
    // used here.
    QCoro::Task<bool> isHardwareAvailable(SegmentExportSettings settings, std::optional<VideoInfo> videoInfo) const;

    // See CutService::resolveForExport; the hardware encoder is probed once.
    QCoro::Task<Resolved> resolve(SegmentExportSettings settings, std::optional<VideoInfo> videoInfo,
                                  QString sourceAudioCodec, QString segmentName) const;

    // Whether the named encoder works here (the proxy asks for its own).
    QCoro::Task<bool> probe(QString encoderName) const;

private:
    // The engines of the settings' hardware list that work here for `codec`
    // (only this machine's own engine can be asked about).
    QCoro::Task<QSet<HardwareEngine>> availableHardwareEngines(ResolvedVideoCodec codec,
                                                               SegmentExportSettings settings) const;

    HardwareProbe m_hardwareProbe;
};
