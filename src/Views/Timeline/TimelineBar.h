#pragma once

#include "Infrastructure/MonotonicClock.h"
#include "Models/FollowGovernor.h"
#include "Models/TimelineCutPointTick.h"
#include "Models/TimelinePressArbiter.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

class CutPointStore;
class VideoStore;

// The 20-point timeline bar: track, played fill, discarded stripes, cut-point
// ticks, playhead and hover preview; press to pick a tick or scrub, Ctrl+wheel
// and pinch to zoom, wheel to pan, edge auto-pan while scrubbing.
class TimelineBar : public QWidget
{
    Q_OBJECT

public:
    TimelineBar(VideoStore *videoStore, CutPointStore *cutPointStore, QWidget *parent = nullptr);

    double zoomLevel() const { return m_zoom; }
    double viewOffset() const { return m_offset; }
    int hoveredCutPointIndex() const { return m_hovered; }
    bool isDragging() const { return m_dragging; }
    std::optional<double> dragPreviewTime() const { return m_dragPreviewTime; }
    std::optional<QPointF> hoverLocation() const { return m_hoverLocation; }
    const QImage &hoverPreviewImage() const { return m_hoverImage; }
    const FollowGovernor &followGovernor() const { return m_governor; }

    double visibleStart() const;
    double visibleDuration() const;
    QList<TimelineCutPointTick> currentTicks() const;

    void zoomByStep(double factor);
    void zoomToMax(std::optional<double> anchorRatio);
    void resetZoom();
    // Sets zoom and offset as a user's wheel/pinch would (tests and the input bridge).
    void applyZoom(double factor, double pointerX);
    void applyPan(double delta, bool precise);

    QSize sizeHint() const override { return {400, 20}; }

    // Paints the bar into any device (the widget itself and the bench).
    void paintBar(QPainter &p, double width) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setViewport(double zoom, double offset);
    void applyInitialZoomIfNeeded();
    void applyFollowIfNeeded();
    void onNewVideo();
    void onGlobalZoomRequest();
    void handleHover(QPointF pos);
    void clearHover();
    void startHoverThumbnail(double t);
    void updateHoveredCutPoint(double x);
    void refreshHoveredCutPoint();
    void setHovered(int index);
    void handleDrag(double x);
    void applyDragSeek(double x);
    void finishDrag();
    void updateEdgeAutoPan();
    void stopEdgeAutoPan();
    void edgePanTick();
    void resetPressInteraction();
    void updatePreviewGeometry();

    QPointer<VideoStore> m_video;
    QPointer<CutPointStore> m_cuts;
    QWidget *m_preview = nullptr;

    bool m_dragging = false;
    TimelinePressArbiter m_arbiter;
    std::optional<double> m_dragPreviewTime;
    int m_hovered = -1;
    double m_zoom = 1;
    double m_offset = 0;
    bool m_appliedInitialZoom = false;
    std::optional<QPointF> m_hoverLocation;
    QImage m_hoverImage;
    quint64 m_hoverGeneration = 0;
    FollowGovernor m_governor;
    double m_dragX = 0;
    double m_pressStartX = 0;
    QTimer m_edgePanTimer;
    MonotonicClock::Instant m_lastEdgePanTick{};
    qint64 m_lastZoomRequest = 0;
};
