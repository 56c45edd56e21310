/*
 * Works out what a quick mark does to one segment and words the toast for it, without changing the
 * segment. The export toggle runs in a fixed order: a discarded segment is turned away, the
 * resolver names the default target, a segment that already carries it is cleared, and otherwise a
 * new mark is built. The result travels back as a value, which the caller applies.
 */
#include "Stores/Segment/SegmentMarks.h"

#include "Foundation/AppLog.h"
#include "Foundation/TimeUtils.h"
#include "Localization/L10nKeys/Message.h"
#include "Localization/L10nRuntime.h"
#include "Stores/Segment/SegmentPresetResolver.h"

namespace {

// "[start-end]" of the segment; empty without a video.
QString timeRangeText(const SegmentMarks::Target &segment)
{
    if (!segment.span)
        return {};
    return QLatin1Char('[') + TimeUtils::formatTime(segment.span->start) + QLatin1Char('-')
        + TimeUtils::formatTime(segment.span->end) + QLatin1Char(']');
}

} // namespace

namespace SegmentMarks {

ExportMarkToggle toggleDefaultExport(const Target &segment, const SegmentPresetResolver &presets,
                                     const std::optional<VideoInfo> &videoInfo)
{
    // Tested before the presets are consulted, so a mark that the discarded segment already has
    // stays as it is.
    if (segment.properties.isDiscarded)
        return {{Outcome::Kind::discardedSegment, {}}, false, std::nullopt};

    const SegmentPresetResolver::DefaultTarget target = presets.defaultTarget();
    if (presets.carries(target, segment.properties.exportSettings)) {
        // `changes` is true with empty settings, which tells the caller to clear the mark; false
        // with empty settings means leave it alone.
        return {{Outcome::Kind::toast,
                 L10nRuntime::text(L10nKeys::Message::exportMarkCleared,
                                   {segment.displayName, timeRangeText(segment)})},
                true,
                std::nullopt};
    }

    const std::optional<SegmentExportSettings> built = presets.buildMark(target, videoInfo);
    if (!built) {
        QString label;
        switch (target.kind) {
        case SegmentPresetResolver::DefaultTarget::Kind::userPreset:
            label = QStringLiteral("user-preset");
            break;
        case SegmentPresetResolver::DefaultTarget::Kind::builtinPreset:
            label = QStringLiteral("builtin-preset");
            break;
        case SegmentPresetResolver::DefaultTarget::Kind::master:
            label = QStringLiteral("master");
            break;
        }
        qCCritical(AppLog::cutPoint).noquote() << QStringLiteral("toggleDefaultExport: 构建默认导出设置失败（type=%1）").arg(label);
        // `changes` stays false, so a failed build does not wipe a mark of another target.
        return {{Outcome::Kind::noCurrentSegment, {}}, false, std::nullopt};
    }
    return {{Outcome::Kind::toast,
             L10nRuntime::text(L10nKeys::Message::exportMarked,
                               {presets.displayName(target), segment.displayName, timeRangeText(segment)})},
            true,
            built};
}

Outcome discardToggled(const Target &segment)
{
    // The flag is the one from before the toggle, so a discarded segment gets the text for being
    // restored.
    const auto &key = segment.properties.isDiscarded ? L10nKeys::Message::discardRestored : L10nKeys::Message::discarded;
    return {Outcome::Kind::toast, L10nRuntime::text(key, {segment.displayName, timeRangeText(segment)})};
}

} // namespace SegmentMarks
