#pragma once

#include "Views/Video/PlayerPopoverControl.h"

#include <QPointer>

class QLabel;
class QVBoxLayout;
class VideoStore;
struct VideoInfo;

// The header's information button: its pop-up shows the open video's facts,
// a spinner row while it is being opened, or why opening failed.
class VideoInfoTooltip : public PlayerPopoverControl
{
    Q_OBJECT

public:
    enum class Content { facts, loading, error, empty };

    explicit VideoInfoTooltip(VideoStore *videoStore, QWidget *parent = nullptr);

    // What the pop-up shows for the store's current state.
    Content content() const;

    // The seven rows as (label, value) for `info` with the store's `duration`.
    static QList<QPair<QString, QString>> rows(const VideoInfo &info, double duration);
    static QString colorSpaceText(const QString &colorSpace);
    static QString bitDepthText(int bitDepth);

protected:
    PlayerPopover *buildPopover() override;
    // The pop-up shows the store's state at the moment it opens.
    void popoverWillShow() override { rebuild(); }
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();

    QPointer<VideoStore> m_videoStore;
    QWidget *m_body = nullptr;
};
