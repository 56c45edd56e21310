#pragma once

#include "Views/Shared/GuidePopoverPresenter.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class ConfigStore;
class CurrentSubtitleSource;
class CutPointStore;
class GuidanceStore;
class MotionAnimator;
class QProgressBar;
class SubtitleOverlay;
class VideoStore;
class WaveformView;

// The video stage, back to front: the picture, anything that covers it (the
// notice of a video that cannot be opened), the waveform strip along the
// bottom edge, the subtitle overlay, a small busy bar while the waveform is
// computed, and the quick-cut panel above the bottom edge. The subtitle keeps
// clear of the panel, and of the strip while there is room (it is drawn over
// the strip only where nothing else makes room).
//
// A click on the picture starts or stops playback. The picture and the
// overlay take no clicks, so presses on them reach the stage; the bottom 80
// points belong to the waveform strip while it is shown and keep their own
// clicks and drags. The strip is faint until the pointer is over it.
//
// The quick-cut panel comes from the segment tools; while there is none the
// stage shows nothing in its place, and its first-run guide is only offered
// while the panel is on screen and a cut point exists.
class PlayerStage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWaveformHeight = 80;
    static constexpr int kQuickCutBottomPadding = 120;
    static constexpr double kWaveformRestingOpacity = 0.35;
    static constexpr double kWaveformHoveredOpacity = 0.9;

    PlayerStage(VideoStore *videoStore, CutPointStore *cutPointStore, ConfigStore *configStore,
                QWidget *parent = nullptr);
    ~PlayerStage() override;

    // The picture (lowest layer, fills the stage).
    void setPicture(QWidget *picture);
    // A layer over the picture that fills the stage (it shows and hides itself).
    void addCover(QWidget *cover);
    // A control that stays above every layer (it places itself).
    void addTopmost(QWidget *control);
    // The waveform strip; the stage shows it while the player store does.
    void setWaveform(WaveformView *waveform);
    // Where the current subtitle comes from; null hides the overlay.
    void setSubtitleSource(CurrentSubtitleSource *source);
    // The quick-cut panel (taken over); null takes the current one away and deletes it.
    void setQuickCutPanel(QWidget *panel);
    // First-run guidance for the quick-cut panel; `store` may be null.
    void setGuidance(GuidanceStore *store, GuidanceCard::WindowOpener openWindow);

    // Height of the area whose clicks toggle playback, from the top:
    // the whole stage, or all but the waveform strip while it is shown.
    static double clickAreaHeight(double stageHeight, bool waveformShown);
    double clickAreaHeight() const;
    bool isWaveformHovered() const { return m_waveformHovered; }
    double waveformOpacity() const;
    // A video is open, the quick-cut panel is on screen and a cut point exists.
    bool quickCutGuideAnchorVisible() const;

    SubtitleOverlay *subtitleOverlay() const { return m_overlay; }
    QProgressBar *waveformLoadingIndicator() const { return m_loading; }
    QWidget *quickCutPanel() const { return m_quickCut; }
    GuidePopoverPresenter *quickCutGuide() const { return m_quickCutGuide; }

    // The height the stage asks for while a list sits under it (0: none);
    // it gives way when the window is too short for the list beneath.
    void setPreferredHeight(int height);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A layer whose size hint changed asks for a new place.
    bool event(QEvent *event) override;

private:
    void placeLayers();
    void stackLayers();
    void followWaveVisibility();
    void followWaveformLoading();
    void followQuickCutPanel();
    void reportQuickCutAnchor();
    void setWaveformHovered(bool hovered);
    void applyWaveformOpacity(double hoverAmount);
    // The displayed picture inside the stage (the letterboxed video).
    QRect pictureRect() const;

    QPointer<VideoStore> m_videoStore;
    QPointer<CutPointStore> m_cutPointStore;
    QPointer<GuidanceStore> m_guidance;
    GuidanceCard::WindowOpener m_openWindow;
    QPointer<QWidget> m_picture;
    QList<QPointer<QWidget>> m_covers;
    QList<QPointer<QWidget>> m_topmost;
    SubtitleOverlay *m_overlay = nullptr;
    QPointer<WaveformView> m_waveform;
    QProgressBar *m_loading = nullptr;
    QPointer<QWidget> m_quickCut;
    QPointer<GuidePopoverPresenter> m_quickCutGuide;
    MotionAnimator *m_hover = nullptr;
    bool m_waveformHovered = false;
    bool m_pressInClickArea = false;
    bool m_quickCutAnchorReported = false;
    int m_preferredHeight = 0;
};
