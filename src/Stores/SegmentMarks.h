#pragma once

#include "Models/CutSegment.h"
#include "Models/SegmentProperties.h"
#include "Models/VideoInfo.h"

#include <QList>
#include <QString>

#include <optional>

class SegmentPresetResolver;

// What toggling a quick mark did: a toast to show, or why nothing changed.
struct SegmentMarkOutcome {
    enum class Kind { toast, noCurrentSegment, noPreviousSegment, discardedSegment };
    Kind kind = Kind::noCurrentSegment;
    QString text; // for `toast`

    friend bool operator==(const SegmentMarkOutcome &, const SegmentMarkOutcome &) = default;
};

// The quick marks of one segment from the keyboard: the default export mark
// and the discard mark, each toggled, with the toast text that tells what
// happened.
class SegmentMarks
{
public:
    using Outcome = SegmentMarkOutcome;

    // The segments the marks read and change (the cut point store).
    class Segments
    {
    public:
        virtual const QList<SegmentProperties> &segments() const = 0;
        virtual QList<CutSegment> cutSegments() const = 0;
        virtual QString segmentDisplayName(int index) const = 0;
        virtual void setSegmentExportSettings(int index, const std::optional<SegmentExportSettings> &settings) = 0;
        virtual void toggleDiscardSegment(int index) = 0;

    protected:
        ~Segments() = default;
    };

    // `videoInfo`: the probed information of the open video, for building marks.
    SegmentMarks(Segments &store, const SegmentPresetResolver &presets, std::optional<VideoInfo> videoInfo);

    Outcome toggleDefaultExport(int index);
    Outcome toggleDiscarded(int index);

private:
    // "[start-end]" of segment `index`; empty without a video.
    QString timeRangeText(int index) const;

    Segments &m_store;
    const SegmentPresetResolver &m_presets;
    std::optional<VideoInfo> m_videoInfo;
};
