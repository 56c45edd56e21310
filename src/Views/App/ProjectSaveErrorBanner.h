#pragma once

#include <QPointer>
#include <QWidget>

class AppButton;
class CutPointStore;
class QLabel;

// The row under the header while the open video's project could not be
// saved: the reason, Retry (saves at once), Open Folder (shows the project
// file) and a dismiss button. It hides itself while there is no error;
// editing goes on either way.
class ProjectSaveErrorBanner : public QWidget
{
    Q_OBJECT

public:
    explicit ProjectSaveErrorBanner(CutPointStore *cutPointStore, QWidget *parent = nullptr);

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

    QPointer<CutPointStore> m_store;
    QLabel *m_icon = nullptr;
    QLabel *m_message = nullptr;
    AppButton *m_retry = nullptr;
    AppButton *m_openFolder = nullptr;
    AppButton *m_dismiss = nullptr;
};
