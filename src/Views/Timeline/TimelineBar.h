#pragma once

#include "Models/Video/EdgePanTicker.h"
#include "Models/Video/StripViewport.h"
#include "Models/Video/TimelineCutPointTick.h"
#include "Models/Video/TimelinePressArbiter.h"
#include "Views/Timeline/TimelineBarPainter.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

class CutPointStore;
class QSequentialAnimationGroup;
class QVariantAnimation;
class VideoStore;
struct MotionAnimation;

// The 20-point timeline bar: track, played fill, discarded stripes, cut-point
// ticks, the pulsing edit marker, playhead and hover preview; press to pick a
// tick or scrub, Ctrl+wheel and pinch to zoom, wheel to pan, edge auto-pan
// while scrubbing.
//
// Zoom and offset change at once (every hit test, seek and follow decision
// uses them); what is drawn is a display copy that eases towards them when a
// zoom command or a re-centre asks for an animation.
class TimelineBar : public QWidget
{
    Q_OBJECT

public:
    TimelineBar(VideoStore *videoStore, CutPointStore *cutPointStore, QWidget *parent = nullptr);

    double zoomLevel() const { return m_viewport.zoom(); }
    double viewOffset() const { return m_viewport.offset(); }
    // The zoom and offset drawn right now; equal to the above unless animating.
    double displayZoomLevel() const { return m_displayZoom; }
    double displayViewOffset() const { return m_displayOffset; }
    bool isViewportAnimating() const;
    int hoveredCutPointIndex() const { return m_hovered; }
    bool isDragging() const { return m_dragging; }
    std::optional<double> dragPreviewTime() const { return m_dragPreviewTime; }
    std::optional<QPointF> hoverLocation() const { return m_hoverLocation; }
    const QImage &hoverPreviewImage() const { return m_hoverImage; }
    const FollowGovernor &followGovernor() const { return m_viewport.governor(); }
    // x of the edit marker (the cut point being moved), none when not shown.
    std::optional<double> editMarkerX() const;
    bool isEditMarkerPulsing() const;
    double editMarkerOpacity() const { return m_pulseOpacity; }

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

    // Paints the whole bar into any device, building every layer afresh.
    void paintBar(QPainter &p, double width) const;
    // Paints `region` of the widget from the cached layers (rebuilt first when
    // what they show changed); what the widget's own paint events do.
    void paintCached(QPainter &p, const QRect &region) const;
    // The strip the last playhead move asked to repaint (the whole bar when
    // nothing was drawn before), and how often the cached layers were built.
    QRect lastPlayheadUpdate() const { return m_lastPlayheadUpdate; }
    quint64 layerBuildCount() const { return m_painter.builds(); }
    // Drops the cached layers; the next paint builds them again (the bench).
    void invalidateLayers();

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
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    TimelineBarPainter::Frame frame(double width) const;
    void updatePlayhead();

    void setViewport(double zoom, double offset, const MotionAnimation *animation = nullptr);
    void viewportChanged(const StripViewport::Change &change, const MotionAnimation *animation);
    void moveDisplay(const MotionAnimation *animation);
    void stepDisplay(double eased);
    void applyInitialZoomIfNeeded();
    void applyFollowIfNeeded();
    void onNewVideo();
    void onGlobalZoomRequest();
    void handleHover(QPointF pos);
    void clearHover();
    void startHoverThumbnail(double t);
    void updateHoveredCutPoint(double x);
    void refreshHoveredCutPoint();
    // A zoom or pan under a resting pointer puts another time under it: the
    // card shows that time and fetches its picture.
    void refreshHoverPreview();
    void setHovered(int index);
    void handleDrag(double x);
    void applyDragSeek(double x);
    void finishDrag();
    void updateEdgeAutoPan();
    void stopEdgeAutoPan();
    void edgePanTick(double deltaTime);
    void resetPressInteraction();
    void updatePreviewGeometry();
    void updateEditMarkerPulse();

    QPointer<VideoStore> m_video;
    QPointer<CutPointStore> m_cuts;
    QWidget *m_preview = nullptr;

    bool m_dragging = false;
    TimelinePressArbiter m_arbiter;
    std::optional<double> m_dragPreviewTime;
    int m_hovered = -1;
    StripViewport m_viewport;
    std::optional<QPointF> m_hoverLocation;
    QImage m_hoverImage;
    quint64 m_hoverGeneration = 0;
    double m_dragX = 0;
    double m_pressStartX = 0;
    EdgePanTicker m_edgePan;
    qint64 m_lastZoomRequest = 0;

    // Drawn viewport and the animation easing it from where it was.
    double m_displayZoom = 1;
    double m_displayOffset = 0;
    double m_animationFromZoom = 1;
    double m_animationFromOffset = 0;
    QVariantAnimation *m_viewportAnimation = nullptr;

    // Opacity of the edit marker, pulsing 0.4 ↔ 1.0 while it is shown.
    QSequentialAnimationGroup *m_pulse = nullptr;
    double m_pulseOpacity = 0.4;

    mutable TimelineBarPainter m_painter;
    // Where the last paint put the playhead, and what its last move repainted.
    mutable std::optional<double> m_paintedPlayheadX;
    QRect m_lastPlayheadUpdate;
};
