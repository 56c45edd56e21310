#pragma once

#include <QPointer>
#include <QWidget>

class AppButton;
class ConfigStore;
class PlayIconButton;
class PlayerPopover;
class VideoStore;

// The transport controls under the timeline: play/pause and, when asked for,
// the speed button with its pop-up list of the ten speeds.
class PlayerControlRow : public QWidget
{
    Q_OBJECT

public:
    // `configStore` may be null: the help texts then use the default shortcuts.
    PlayerControlRow(bool showsSpeed, VideoStore *videoStore, ConfigStore *configStore, QWidget *parent = nullptr);

    PlayIconButton *playButton() const { return m_play; }
    AppButton *speedButton() const { return m_speed; }
    bool isSpeedPopoverShown() const;
    void toggleSpeedPopover();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();

    QPointer<VideoStore> m_videoStore;
    QPointer<ConfigStore> m_configStore;
    PlayIconButton *m_play = nullptr;
    AppButton *m_speed = nullptr;
    PlayerPopover *m_speedPopover = nullptr;
};
