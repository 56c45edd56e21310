#pragma once

#include "Views/Video/PlayerPopoverControl.h"

#include <QPointer>

class VideoStore;

// The volume control: the capsule itself (inline), or an icon button that
// opens the capsule in a pop-up (icon).
class PlayerVolumeControl : public PlayerPopoverControl
{
    Q_OBJECT

public:
    enum class Mode { inline_, icon };

    PlayerVolumeControl(Mode mode, VideoStore *videoStore, QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }

protected:
    PlayerPopover *buildPopover() override;

private:
    void refresh();

    Mode m_mode;
    QPointer<VideoStore> m_videoStore;
};
