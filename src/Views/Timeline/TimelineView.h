#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class ConfigStore;
class CutPointStore;
class QHBoxLayout;
class PlayerControlRow;
class TimeField;
class TimelineBar;
class TimelineShortcutRow;
class ToastStore;
class VideoStore;

// The strip under the player: the timeline bar, the control row (time field,
// transport, volume/overflow, in the widest arrangement that fits) and the
// shortcut row, 4 points apart.
class TimelineView : public QWidget
{
    Q_OBJECT

public:
    TimelineView(VideoStore *videoStore, CutPointStore *cutPointStore, ConfigStore *configStore = nullptr,
                 ToastStore *toastStore = nullptr, QWidget *parent = nullptr);
    ~TimelineView() override;

    TimelineBar *bar() const { return m_bar; }
    TimeField *timeField() const { return m_timeField; }
    int controlArrangement() const { return m_arrangement; }
    TimelineShortcutRow *shortcutRow() const { return m_shortcutRow; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildControlRow(int arrangement);
    void chooseArrangement();
    void refreshTimes();

    QPointer<VideoStore> m_video;
    QPointer<CutPointStore> m_cuts;
    QPointer<ConfigStore> m_config;
    QPointer<ToastStore> m_toasts;
    TimelineBar *m_bar = nullptr;
    TimelineShortcutRow *m_shortcutRow = nullptr;
    QWidget *m_controlRow = nullptr;
    TimeField *m_timeField = nullptr;
    QWidget *m_durationLabel = nullptr;
    int m_arrangement = -1;
    std::unique_ptr<PlayerControlRow> m_transportProbe; // never shown; measures the transport
};
