#pragma once

#include "Views/Video/PlayerPopoverControl.h"

#include <QPointer>

class VideoStore;

// The "more" button of the narrowest layout: its pop-up holds the speed list
// and the volume capsule. Choosing a speed closes it; moving the volume does not.
class PlayerOverflowControl : public PlayerPopoverControl
{
    Q_OBJECT

public:
    explicit PlayerOverflowControl(VideoStore *videoStore, QWidget *parent = nullptr);

protected:
    PlayerPopover *buildPopover() override;

private:
    QPointer<VideoStore> m_videoStore;
};
