#pragma once

#include "DesignSystem/Components/AppButton.h"
#include "Models/Subtitle/SubtitleCloudState.h"
#include "Models/Subtitle/SubtitleLogEntry.h"
#include "Views/Shared/DialogLayerStack.h"
#include "Views/Subtitle/CloudStepBar.h"
#include "Views/Subtitle/RecognitionCancelConfirmDialog.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

class AppQuitCoordinator;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QTextEdit;
class QuitQuestionPresenter;

// Follows a subtitle recognition of the open video: a title with a status
// badge, for cloud runs the task's steps with progress and remaining time,
// the running log, and a footer with the last error and the buttons to
// cancel, to hide the sheet while the run goes on, or to close the finished
// log. It shows what it is given and calls back; it keeps nothing of the run.
// Over its content it shows the quit question of the quit coordinator and,
// when there is none, the confirmation of a pending cancel.
// Window-modal, 600 × 460; while a run goes on it cannot be dismissed.
class SubtitleLogSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 460;
    static constexpr int kCancelQuestionLayer = 30;
    static constexpr int kQuitLayer = 40;

    struct Result {
        bool success = false;
        std::optional<QString> errorMessage;
    };
    // The question of a pending cancel, its texts final.
    struct CancelQuestion {
        QString title;
        QString message;
        QString confirmTitle;
        QString keepTitle;
    };
    struct State {
        bool isRecognizing = false;
        std::optional<Result> result;
        QList<SubtitleLogEntry> logs;
        std::optional<SubtitleCloudState> cloudState;
        std::optional<CancelQuestion> cancelQuestion;
    };
    struct Actions {
        // Asks to cancel the run; false while a confirmation is now pending.
        std::function<bool()> requestCancel;
        std::function<void()> hideLog;
        std::function<void()> closeLog;
        std::function<void()> confirmCancel;
        std::function<void()> keepRunning;
    };

    enum class Badge { none, processing, done, failed };

    SubtitleLogSheet(Actions actions, AppQuitCoordinator *quitCoordinator, QWidget *parent = nullptr);

    void setState(const State &state);
    const State &state() const { return m_state; }

    Badge badge() const { return m_badge; }
    bool isCloudSectionShown() const;
    bool isStepBarShown() const;
    // "" while hidden.
    QString percentText() const;
    QString remainingText() const;
    bool isEstimatedMarkShown() const;
    int progressValue() const; // 0 … 1000
    QString errorText() const;
    // The log as plain text, one line per row (the cursor row included).
    QString logText() const;
    AppButton *cancelButton() const { return m_cancel; }
    AppButton *hideButton() const { return m_hide; }
    AppButton *closeButton() const { return m_close; }
    DialogLayerStack *dialogLayers() const { return m_layers; }

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void syncHeader();
    void syncCloud();
    void syncLog(const QList<SubtitleLogEntry> &previous);
    void syncFooter();
    void syncDialogs();
    void appendEntry(const SubtitleLogEntry &entry);
    void appendCursorRow();
    void removeCursorRow();
    void scrollToEnd();
    void runHideOrClose();

    Actions m_actions;
    QPointer<AppQuitCoordinator> m_quit;
    State m_state;
    Badge m_badge = Badge::none;
    bool m_cursorShown = false;
    bool m_shownOnce = false;

    QStackedWidget *m_badgeStack = nullptr;
    QWidget *m_cloudSection = nullptr;
    CloudStepBar *m_stepBar = nullptr;
    QLabel *m_stage = nullptr;
    QLabel *m_percent = nullptr;
    QLabel *m_estimated = nullptr;
    QLabel *m_remaining = nullptr;
    QProgressBar *m_progress = nullptr;
    QTextEdit *m_log = nullptr;
    QLabel *m_error = nullptr;
    AppButton *m_cancel = nullptr;
    AppButton *m_hide = nullptr;
    AppButton *m_close = nullptr;
    DialogLayerStack *m_layers = nullptr;
    QuitQuestionPresenter *m_quitPresenter = nullptr;
    QPointer<RecognitionCancelConfirmDialog> m_cancelDialog;
};
