/*
 * Lays out the question before running work is cancelled, passing the texts and the keep and
 * confirm buttons to the DialogChrome base. It cancels nothing itself; the outcome lies entirely
 * in the two callbacks.
 */
#include "Views/Subtitle/RecognitionCancelConfirmDialog.h"

// The keep handler serves both the chrome and the keep button and must stay a copy in each place;
// moving it into one could leave the other empty.
RecognitionCancelConfirmDialog::RecognitionCancelConfirmDialog(const QString &title, const QString &message,
                                                               const QString &confirmTitle, const QString &keepTitle,
                                                               std::function<void()> onConfirm,
                                                               std::function<void()> onKeep, QWidget *parent)
    : DialogChrome(kWidth, kHeight, onKeep,
                   Content{title,
                           false,
                           message,
                           120,
                           {Button{keepTitle, 120, AppButtonStyle::secondary(), onKeep, QStringLiteral("keepButton")},
                            Button{confirmTitle, 120, AppButtonStyle::dangerOutline(), std::move(onConfirm),
                                   QStringLiteral("confirmButton")}},
                           false},
                   parent)
{
    setObjectName(QStringLiteral("recognitionCancelConfirmDialog"));
}
