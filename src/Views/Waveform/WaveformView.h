#pragma once

#include "Infrastructure/MonotonicClock.h"
#include "Models/FollowGovernor.h"
#include "Models/WaveformGeometry.h"
#include "Models/WaveformRegion.h"
#include "Models/WaveformSamples.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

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
    double zoomLevel() const { return m_zoom; }
    double viewOffset() const { return m_offset; }
    double axisDuration() const { return m_duration; }
    const FollowGovernor &followGovernor() const { return m_governor; }

    void setSamples(const std::optional<WaveformSamples> &samples, double fallbackDuration);
    void setProgress(double currentTime);
    void applyZoom(double factor, double pointerX);
    void zoomByStep(double factor);
    void zoomToMax(std::optional<double> anchorRatio);
    void resetZoom();

    // Paints into any device (the widget and the bench).
    void paintStrip(QPainter &p, double width, double height) const;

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
    void syncFromStore();
    void setViewport(double zoom, double offset);
    void resetZoomState();
    void applyInitialZoom(double duration);
    void applyFollowIfNeeded();
    double progress() const;
    WaveformGeometry::Viewport viewport(double width, double height) const;
    void handleSeek(double x);
    void updateEdgePan();
    void tickEdgePan();

    QPointer<VideoStore> m_video;
    QList<float> m_peaks;
    QList<float> m_rms;
    QList<WaveformRegion> m_regions;
    double m_duration = 0;
    double m_samplesDuration = 0;
    double m_samplesStart = 0;
    double m_lastProgressTime = -1;
    double m_lastFollowTime = std::numeric_limits<double>::quiet_NaN();
    std::optional<double> m_pendingInitialZoom;
    bool m_initialZoomApplied = false;
    double m_zoom = 1;
    double m_offset = 0;
    FollowGovernor m_governor;
    bool m_dragging = false;
    double m_dragX = 0;
    QTimer m_edgePanTimer;
    MonotonicClock::Instant m_lastEdgePanTick{};
    QString m_lastVideoPath;
    qint64 m_lastZoomRequest = 0;
};
