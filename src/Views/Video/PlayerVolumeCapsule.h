#pragma once

#include <QPointer>
#include <QWidget>

class AppButton;
class QSlider;
class VideoStore;

// The volume capsule: a mute button and a 0…1 slider on an inset capsule.
class PlayerVolumeCapsule : public QWidget
{
    Q_OBJECT

public:
    PlayerVolumeCapsule(VideoStore *videoStore, int sliderWidth, QWidget *parent = nullptr);

    // "speaker.slash" when muted or at 0, "speaker.wave.3" above 0.7,
    // "speaker.wave.2" above 0.3, else "speaker.wave.1".
    static QString volumeIconName(bool muted, float level);
    // The slider's accessible value: the level × 100 truncated, then "%".
    static QString accessibleValue(float level);

    AppButton *muteButton() const { return m_mute; }
    QSlider *slider() const { return m_slider; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QPointer<VideoStore> m_videoStore;
    AppButton *m_mute = nullptr;
    QSlider *m_slider = nullptr;
    bool m_refreshing = false;
};
