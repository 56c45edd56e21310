#pragma once

#include "Models/Video/TimelineCutPointTick.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>

#include <optional>

class CutPointStore;
class QPainter;

// Draws the timeline bar: the track under the played fill; the discarded
// spans and the resting cut-point ticks over it; and, on top, what moves or
// pulses (highlighted ticks, the edit marker, the playhead, the drag line).
// The first two are kept in images, rebuilt only when what they show changes
// (cut points, segments, size, zoom, offset, scheme, which ticks are
// highlighted), so a playhead move repaints only the strip it crossed
// (playheadStrip) from them.
class TimelineBarPainter
{
public:
    static constexpr double barHeight = 20;

    // What one paint shows.
    struct Frame {
        double width = 0;
        double duration = 0;
        // The axis window drawn, and the zoom and offset it comes from.
        double visibleStart = 0;
        double visibleDuration = 0;
        double zoom = 1;
        double offset = 0;
        double progress = 0;
        int selected = -1;
        int hovered = -1;
        // A cut point is being moved: the selected tick is the pulsing edit marker.
        bool editing = false;
        double editMarkerOpacity = 1;
        std::optional<double> dragPreviewTime;
        // x of the playhead; none without a duration.
        std::optional<double> playheadX() const;
    };

    explicit TimelineBarPainter(CutPointStore *cutPointStore);

    QList<TimelineCutPointTick> ticksFor(const Frame &f) const;
    // The whole bar, every layer built afresh.
    void paintWhole(QPainter &p, const Frame &f) const;
    // `dirty` of the bar from the kept layers (built first when what they show changed).
    void paintCached(QPainter &p, const Frame &f, const QRect &dirty, qreal dpr);
    // What a playhead move from `from` to `to` changes in a bar `height` high:
    // the played fill ends at the playhead, so everything between the two, and
    // the knob around each.
    static QRect playheadStrip(double from, double to, int height);
    void invalidate() { m_layers.valid = false; }
    quint64 builds() const { return m_layers.builds; }

private:
    // The track and the overlay, with the ticks they were drawn from.
    struct Layers {
        struct Key {
            double width = 0;
            qreal dpr = 1;
            double duration = 0;
            double zoom = 1;
            double offset = 0;
            int selected = -1;
            int hovered = -1;
            int scheme = 0;
            friend bool operator==(const Key &, const Key &) = default;
        };
        bool valid = false;
        Key key;
        QImage track;
        QImage overlay;
        QList<TimelineCutPointTick> ticks;
        quint64 builds = 0;
    };

    const Layers &layers(const Frame &f, qreal dpr);
    void buildLayers(Layers &layers, const Frame &f, qreal dpr) const;
    // Draws `dirty` of the bar: the layers with the played fill between them, the marks on top.
    void compose(QPainter &p, const Frame &f, const Layers &layers, const QRect &dirty) const;
    static void paintTrack(QPainter &p, const Frame &f);
    static void paintPlayedFill(QPainter &p, const Frame &f);
    void drawOverlay(QImage &image, const Frame &f, const QList<TimelineCutPointTick> &ticks) const;
    static void paintMarks(QPainter &p, const Frame &f, const QList<TimelineCutPointTick> &ticks);

    QPointer<CutPointStore> m_cuts;
    Layers m_layers;
};
