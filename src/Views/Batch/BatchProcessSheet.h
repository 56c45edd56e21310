#pragma once

#include <QDialog>
#include <QPointer>

class AppButton;
class AppQuitCoordinator;
class DialogLayerStack;
class QuitQuestionPresenter;
class RecognitionCancelConfirmDialog;
class BatchExecutionStep;
class BatchFileSelectionStep;
class BatchOperationSelectionStep;
#include "Views/Batch/BatchStartConfirmationSheet.h"
class BatchStore;
class CloudAccountStore;
class ConfigStore;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class ToastStore;
class ToastView;
class VideoStore;

// The batch window, a sheet of 720 × 520 over the main window: the step
// indicator, the current step, and a footer whose buttons each call one store
// operation. While the store holds a start confirmation, that sheet is shown
// over this one; dismissing it other than by its buttons drops the start.
// Everything shown is the store's; the window keeps no state of its own.
class BatchProcessSheet : public QDialog
{
    Q_OBJECT

public:
    struct Stores {
        BatchStore *batch = nullptr;
        VideoStore *video = nullptr;
        ConfigStore *config = nullptr;
        CloudAccountStore *cloudAccount = nullptr;
        // Its quit question is shown over this window too.
        AppQuitCoordinator *quit = nullptr;
        // The app's messages (a start the operation refused) show over this
        // window too: the main window's copy lies beneath it.
        ToastStore *toast = nullptr;
    };

    // Dialog layers over the window: the cancel question beneath the quit question.
    static constexpr int kCancelQuestionLayer = 30;
    static constexpr int kQuitLayer = 40;

    explicit BatchProcessSheet(Stores stores, QWidget *parent = nullptr);

    BatchOperationSelectionStep *operationSelectionStep() const { return m_operationStep; }
    BatchExecutionStep *executionStep() const { return m_executionStep; }
    // The message capsule over this window; null without a toast store.
    ToastView *toastView() const { return m_toast; }
    // The question before a cancel that would bill or interrupt a remote task.
    RecognitionCancelConfirmDialog *cancelQuestion() const;
    // The button Return presses now (none when the step has none).
    AppButton *defaultButton() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void sync();
    void syncIndicator();
    void syncFooter();
    void syncConfirmation();
    void syncCancelQuestion();

    Stores m_stores;
    QList<QPair<QWidget *, QLabel *>> m_badges; // marker, title per step
    QStackedWidget *m_steps = nullptr;
    BatchFileSelectionStep *m_fileStep = nullptr;
    BatchOperationSelectionStep *m_operationStep = nullptr;
    BatchExecutionStep *m_executionStep = nullptr;
    QWidget *m_footer = nullptr;
    QHBoxLayout *m_footerLayout = nullptr;
    QList<AppButton *> m_footerButtons;
    AppButton *m_default = nullptr;
    QPointer<BatchStartConfirmationSheet> m_confirmation;
    DialogLayerStack *m_layers = nullptr;
    QuitQuestionPresenter *m_quitPresenter = nullptr;
    ToastView *m_toast = nullptr;
    QPointer<RecognitionCancelConfirmDialog> m_cancelQuestion;
};
