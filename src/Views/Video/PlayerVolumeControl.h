#pragma once

#include <QPointer>
#include <QWidget>

class AppButton;
class PlayerPopover;
class PlayerVolumeCapsule;
class VideoStore;

// The volume control: the capsule itself (inline), or an icon button that
// opens the capsule in a pop-up (icon).
class PlayerVolumeControl : public QWidget
{
    Q_OBJECT

public:
    enum class Mode { inline_, icon };

    PlayerVolumeControl(Mode mode, VideoStore *videoStore, QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    bool isPopoverShown() const;
    void togglePopover();

private:
    void refresh();

    Mode m_mode;
    QPointer<VideoStore> m_videoStore;
    AppButton *m_button = nullptr;
    PlayerPopover *m_popover = nullptr;
};
