#pragma once

#include <QPointer>
#include <QWidget>

class ConfigStore;
class ProjectStore;
class ToastStore;
class VideoStore;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class StatusView;
class WelcomeDropZone;
class AppButton;

// The main window's empty state: a drop zone with the open button, and the
// recent-file history. Opening and the history belong to the project store;
// the list follows the configuration store's history as it changes.
class WelcomeView : public QWidget
{
    Q_OBJECT

public:
    // None owned; `configStore` only tells when the history changed.
    // `toastStore` (may be null) hears of a dropped file of a type that does not open.
    WelcomeView(VideoStore *videoStore, ProjectStore *projectStore, ConfigStore *configStore,
                QWidget *parent = nullptr, ToastStore *toastStore = nullptr);

    WelcomeDropZone *dropZone() const { return m_dropZone; }
    // The rows shown, in list order.
    QList<QWidget *> historyRows() const;
    AppButton *clearHistoryButton() const { return m_clear; }
    bool showsEmptyHistory() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuildHistory();

    VideoStore *m_videoStore = nullptr;
    QPointer<ProjectStore> m_projectStore;
    WelcomeDropZone *m_dropZone = nullptr;
    QWidget *m_card = nullptr;
    QStackedLayout *m_cardStack = nullptr;
    StatusView *m_empty = nullptr;
    QWidget *m_filled = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    AppButton *m_clear = nullptr;
    class QLabel *m_historyTitle = nullptr;
    QList<QWidget *> m_rows;
};
