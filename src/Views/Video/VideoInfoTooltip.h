#pragma once

#include <QPointer>
#include <QWidget>

class AppButton;
class PlayerPopover;
class QLabel;
class QVBoxLayout;
class VideoStore;
struct VideoInfo;

// The header's information button: its pop-up shows the open video's facts,
// a spinner row while it is being opened, or why opening failed.
class VideoInfoTooltip : public QWidget
{
    Q_OBJECT

public:
    enum class Content { facts, loading, error, empty };

    explicit VideoInfoTooltip(VideoStore *videoStore, QWidget *parent = nullptr);

    bool isPopoverVisible() const;
    void togglePopover();
    // What the pop-up shows for the store's current state.
    Content content() const;

    // The seven rows as (label, value) for `info` with the store's `duration`.
    static QList<QPair<QString, QString>> rows(const VideoInfo &info, double duration);
    static QString colorSpaceText(const QString &colorSpace);
    static QString bitDepthText(int bitDepth);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();

    QPointer<VideoStore> m_videoStore;
    AppButton *m_button = nullptr;
    PlayerPopover *m_popover = nullptr;
    QWidget *m_body = nullptr;
};
