#pragma once

#include <QWidget>

#include <functional>

class AppButton;
class QLabel;

// The main window when the tool search failed without naming missing tools:
// the message (already resolved, so it keeps its language), retry and quit.
class BootstrapFailureView : public QWidget
{
    Q_OBJECT

public:
    BootstrapFailureView(QString message, std::function<void()> onRetry, std::function<void()> onQuit,
                         QWidget *parent = nullptr);

    AppButton *retryButton() const { return m_retry; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QLabel *m_title = nullptr;
    AppButton *m_retry = nullptr;
    AppButton *m_quit = nullptr;
};
