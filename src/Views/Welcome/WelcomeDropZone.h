#pragma once

#include <QWidget>

#include <functional>

class AppButton;

// The left half of the welcome screen: a dashed zone that takes a dropped
// video file and, on a click anywhere in it, shows the open panel.
class WelcomeDropZone : public QWidget
{
    Q_OBJECT

public:
    struct Callbacks {
        // The open panel (the open button and clicks on the zone).
        std::function<void()> selectVideoFile;
        // A dropped file with an accepted extension: path and file name.
        std::function<void(const QString &path, const QString &fileName)> openDroppedFile;
        // A dropped local file of a type that does not open.
        std::function<void(const QString &path)> rejectDroppedFile;
    };

    explicit WelcomeDropZone(Callbacks callbacks, QWidget *parent = nullptr);

    bool isFileDragOver() const { return m_fileDragOver; }
    AppButton *openButton() const { return m_openButton; }

    // The drop of `urls` (only the first counts): false when there is none.
    // Accepted extensions open on the next turn of the event loop.
    bool handleDrop(const QList<QUrl> &urls);

Q_SIGNALS:
    void fileDragOverChanged(bool over);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setFileDragOver(bool over);
    void retranslate();

    Callbacks m_callbacks;
    bool m_fileDragOver = false;
    AppButton *m_openButton = nullptr;
    class QLabel *m_icon = nullptr;
    class QLabel *m_title = nullptr;
    class QLabel *m_hint = nullptr;
    class QLabel *m_formats = nullptr;
    class QLabel *m_or = nullptr;
};
