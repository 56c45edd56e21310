#pragma once

#include "Models/VideoInfo.h"
#include "Stores/CutPointStore.h"

#include <QString>

#include <optional>

class SegmentPresetResolver;

// The quick marks of one segment from the keyboard: the default export mark
// and the discard mark, each toggled, with the toast text that tells what
// happened.
class SegmentMarks
{
public:
    using Outcome = CutPointStore::SegmentMarkOutcome;

    // `videoInfo`: the probed information of the open video, for building marks.
    SegmentMarks(CutPointStore &store, const SegmentPresetResolver &presets, std::optional<VideoInfo> videoInfo);

    Outcome toggleDefaultExport(int index);
    Outcome toggleDiscarded(int index);

private:
    // "[start-end]" of segment `index`; empty without a video.
    QString timeRangeText(int index) const;

    CutPointStore &m_store;
    const SegmentPresetResolver &m_presets;
    std::optional<VideoInfo> m_videoInfo;
};
