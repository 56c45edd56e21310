#pragma once

#include "Models/Video/EdgePanTicker.h"
#include "Models/Video/StripViewport.h"
#include "Models/Video/WaveformGeometry.h"
#include "Models/Video/WaveformRegion.h"
#include "Models/Video/WaveformSamples.h"

#include <QPointer>
#include <QColor>
#include <QImage>
#include <QWidget>

#include <array>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

class VideoStore;

// The waveform strip under the player: mirrored peak envelope with an RMS
// core, the played part stronger, the playhead cursor, speech spans on the
// top edge and a zoom badge. Press-drag scrubs, double click toggles zoom,
// wheel pans, Ctrl+wheel and pinch zoom (1…50), edge auto-pan while dragging.
class WaveformView : public QWidget
{
    Q_OBJECT

public:
    explicit WaveformView(VideoStore *videoStore, QWidget *parent = nullptr);

    void setRegions(const QList<WaveformRegion> &regions);
    // How strongly the strip is drawn over what lies behind it (0 … 1).
    void setStripOpacity(double opacity);
    double stripOpacity() const { return m_stripOpacity; }
    double zoomLevel() const { return m_viewport.zoom(); }
    double viewOffset() const { return m_viewport.offset(); }
    const FollowGovernor &followGovernor() const { return m_viewport.governor(); }
    bool isEdgePanning() const { return m_edgePan.isActive(); }

    void setSamples(const std::optional<WaveformSamples> &samples, double fallbackDuration);
    void setProgress(double currentTime);
    void applyZoom(double factor, double pointerX);
    void zoomByStep(double factor);
    void zoomToMax(std::optional<double> anchorRatio);
    void resetZoom();

    // Paints into any device (the widget and the bench).
    void paintStrip(QPainter &p, double width, double height) const;
    // How many times the envelope outlines were rebuilt (tests).
    quint64 envelopeBuildCount() const { return m_envelopes.builds; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The two outlines of the current samples for one viewport and size,
    // rebuilt only when one of those changes; paints in between reuse them.
    struct EnvelopeCache {
        bool valid = false;
        quint64 generation = 0;
        WaveformGeometry::Viewport viewport;
        double dpr = 1;
        QColor accent;
        // Left of the playhead (all four layers) and right of it (the first two).
        QImage played;
        QImage rest;
        std::vector<float> peakColumns;
        std::vector<float> rmsColumns;
        quint64 builds = 0;
    };

    void syncFromStore();
    void updateProgress(double currentTime, double duration);
    void setViewport(double zoom, double offset);
    void viewportChanged(const StripViewport::Change &change);
    void resetZoomState();
    void applyInitialZoomIfNeeded();
    void applyFollowIfNeeded();
    double progress() const;
    // Where the cursor and the edge of the played part stand (left, right x); none without an axis.
    std::optional<std::pair<double, double>> playheadSpan() const;
    WaveformGeometry::Viewport viewport(double width, double height) const;
    const EnvelopeCache &envelopes(const WaveformGeometry::Viewport &v, double dpr) const;
    void handleSeek(double x);
    void updateEdgePan();
    void tickEdgePan(double deltaTime);

    QPointer<VideoStore> m_video;
    QList<float> m_peaks;
    QList<float> m_rms;
    quint64 m_samplesGeneration = 0;
    QList<WaveformRegion> m_regions;
    double m_duration = 0;
    double m_samplesDuration = 0;
    double m_samplesStart = 0;
    double m_lastProgressTime = -1;
    double m_lastFollowTime = std::numeric_limits<double>::quiet_NaN();
    StripViewport m_viewport;
    bool m_dragging = false;
    double m_dragX = 0;
    EdgePanTicker m_edgePan;
    QString m_lastVideoPath;
    qint64 m_lastZoomRequest = 0;
    mutable EnvelopeCache m_envelopes;
    // The strip's shade at its size (paintStrip).
    mutable QImage m_shade;
    // The playhead's cursor, drawn at each eighth of a device pixel
    // (cursorImage); it reaches kCursorReach pixels either side of its line.
    static constexpr int kCursorPhases = 8;
    static constexpr double kCursorReach = 5;
    struct CursorImages {
        double height = 0;
        double ratio = 0;
        std::array<QImage, kCursorPhases> phases;
    };
    const QImage &cursorImage(double x, double height, double dpr) const;
    mutable CursorImages m_cursorImages;
    // The playhead's span at the last paint that drew it.
    std::optional<std::pair<double, double>> m_paintedPlayheadSpan;
    double m_stripOpacity = 1.0;
};
