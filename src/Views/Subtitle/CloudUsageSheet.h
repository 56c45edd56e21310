#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

class ActivitySpinner;
class AppButton;
class CloudAccountStore;
class ConfigStore;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// The recent tasks of the user's API key on the cloud recognition service:
// creation time, task id, duration, status and charged points, with a note for
// failed tasks and for charged cancellations. Everything shown is the cloud
// account store's: the sheet asks it for 20 rows when it appears and on Retry,
// and draws what it holds. Window-modal; OK (or Return) closes it.
class CloudUsageSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kWidth = 620;
    static constexpr int kHeight = 460;
    static constexpr int kRowLimit = 20;

    enum class Content { error, rows, loading, empty };

    CloudUsageSheet(CloudAccountStore *cloudStore, ConfigStore *configStore, QWidget *parent = nullptr);

    Content content() const { return m_content; }
    // The footer's one-line error ("" when hidden).
    QString footerError() const;
    QString errorStateText() const;
    bool isHeaderSpinning() const;
    AppButton *footerRetryButton() const { return m_footerRetry; }
    AppButton *errorRetryButton() const { return m_errorRetry; }
    AppButton *okButton() const { return m_ok; }
    // The rows shown, top to bottom.
    QList<QWidget *> rows() const { return m_rows; }

    void reload();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void sync();
    void rebuildRows();

    QPointer<CloudAccountStore> m_store;
    QPointer<ConfigStore> m_config;
    Content m_content = Content::empty;
    bool m_loadedOnShow = false;
    ActivitySpinner *m_headerSpinner = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_errorText = nullptr;
    AppButton *m_errorRetry = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_rowColumn = nullptr;
    QList<QWidget *> m_rows;
    QLabel *m_footerError = nullptr;
    AppButton *m_footerRetry = nullptr;
    AppButton *m_ok = nullptr;
};
