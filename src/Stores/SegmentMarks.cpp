/*
 * Toggles the quick marks of a segment directly in the store and returns the toast to show. Each
 * toggle checks the index, reads the current state, writes through the Segments interface and then
 * words the text from the store's names and spans. The export toggle leaves the decisions about
 * presets to the resolver.
 */
#include "Stores/SegmentMarks.h"

#include "Foundation/AppLog.h"
#include "Foundation/TimeUtils.h"
#include "Localization/L10nKeys.h"
#include "Localization/L10nRuntime.h"
#include "Stores/SegmentPresetResolver.h"

// The store and the resolver are held by reference and must outlive this object, while the video
// information is its own copy, fixed at construction.
SegmentMarks::SegmentMarks(Segments &store, const SegmentPresetResolver &presets,
                           std::optional<VideoInfo> videoInfo)
    : m_store(store), m_presets(presets), m_videoInfo(std::move(videoInfo))
{
}

SegmentMarks::Outcome SegmentMarks::toggleDefaultExport(int index)
{
    const QList<SegmentProperties> &segments = m_store.segments();
    // With three segments, indexes 0 to 2 pass; -1 and 3 end here, before the list is accessed.
    if (index < 0 || index >= segments.size())
        return {Outcome::Kind::noCurrentSegment, {}};
    const SegmentProperties &segment = segments[index];
    if (segment.isDiscarded)
        return {Outcome::Kind::discardedSegment, {}};

    const SegmentPresetResolver::DefaultTarget target = m_presets.defaultTarget();
    // A mark of a different target does not match, so it is replaced further down, not cleared.
    if (m_presets.carries(target, segment.exportSettings)) {
        m_store.setSegmentExportSettings(index, std::nullopt);
        return {Outcome::Kind::toast,
                L10nRuntime::text(L10nKeys::Message::exportMarkCleared,
                                  {m_store.segmentDisplayName(index), timeRangeText(index)})};
    }

    const std::optional<SegmentExportSettings> built = m_presets.buildMark(target, m_videoInfo);
    // Nothing has been written to the store yet, so the segment keeps its earlier mark when the
    // build fails.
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
        return {Outcome::Kind::noCurrentSegment, {}};
    }
    m_store.setSegmentExportSettings(index, built);
    return {Outcome::Kind::toast,
            L10nRuntime::text(L10nKeys::Message::exportMarked,
                              {m_presets.displayName(target), m_store.segmentDisplayName(index), timeRangeText(index)})};
}

SegmentMarks::Outcome SegmentMarks::toggleDiscarded(int index)
{
    if (index < 0 || index >= m_store.segments().size())
        return {Outcome::Kind::noCurrentSegment, {}};
    // Read before the toggle, because the call below changes the store and the text depends on the
    // earlier state.
    const bool wasDiscarded = m_store.segments()[index].isDiscarded;
    m_store.toggleDiscardSegment(index);
    const auto &key = wasDiscarded ? L10nKeys::Message::discardRestored : L10nKeys::Message::discarded;
    return {Outcome::Kind::toast,
            L10nRuntime::text(key, {m_store.segmentDisplayName(index), timeRangeText(index)})};
}

QString SegmentMarks::timeRangeText(int index) const
{
    // Looks the span up by id, not by position in the list. When none matches, the text is empty
    // and the toast still appears, just without a range.
    for (const CutSegment &s : m_store.cutSegments()) {
        if (s.id == index)
            return QLatin1Char('[') + TimeUtils::formatTime(s.start) + QLatin1Char('-') + TimeUtils::formatTime(s.end)
                + QLatin1Char(']');
    }
    return {};
}
