#pragma once

#include "Stores/UnsavedEdits.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppButton;
class CutPointStore;
class QLabel;
class UnsavedWork;

// The row under the header while edits could not be saved: the open video's
// project (its latest failure), else the subtitles or the settings a save
// could not write (UnsavedWork). The reason, Retry (writes all of it again
// at once), Open Folder (shows the file) and a dismiss button, which hides
// the row until the next failure. It hides itself while nothing is unsaved;
// editing goes on either way, and the edits stay pending until written.
class ProjectSaveErrorBanner : public QWidget
{
    Q_OBJECT

public:
    explicit ProjectSaveErrorBanner(CutPointStore *cutPointStore, UnsavedWork *unsavedWork = nullptr,
                                    QWidget *parent = nullptr);

    QLabel *messageLabel() const { return m_message; }
    AppButton *retryButton() const { return m_retry; }
    AppButton *openFolderButton() const { return m_openFolder; }
    AppButton *dismissButton() const { return m_dismiss; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void sync();
    void retranslate();

    // What the row shows: the message and the file, or none.
    struct Shown {
        QString message;
        QString path;
    };
    std::optional<Shown> shown() const;

    QPointer<CutPointStore> m_store;
    QPointer<UnsavedWork> m_unsaved;
    // What was unsaved when the row was dismissed: hidden until that changes.
    std::optional<QList<UnsavedEdits::Item>> m_dismissed;
    QLabel *m_icon = nullptr;
    QLabel *m_message = nullptr;
    AppButton *m_retry = nullptr;
    AppButton *m_openFolder = nullptr;
    AppButton *m_dismiss = nullptr;
};
