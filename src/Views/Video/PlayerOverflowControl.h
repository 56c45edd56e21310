#pragma once

#include <QPointer>
#include <QWidget>

class AppButton;
class PlayerPopover;
class VideoStore;

// The "more" button of the narrowest layout: its pop-up holds the speed list
// and the volume capsule. Choosing a speed closes it; moving the volume does not.
class PlayerOverflowControl : public QWidget
{
    Q_OBJECT

public:
    explicit PlayerOverflowControl(VideoStore *videoStore, QWidget *parent = nullptr);

    bool isPopoverShown() const;
    void togglePopover();
    PlayerPopover *popover() const { return m_popover; }

private:
    QPointer<VideoStore> m_videoStore;
    AppButton *m_button = nullptr;
    PlayerPopover *m_popover = nullptr;
};
