/*
 * Lays out the quit question by handing its texts, two buttons and their handlers to the
 * DialogChrome base. The class adds nothing but a fixed size and an object name, so what a click
 * does is decided by the callbacks passed in.
 */
#include "Views/Subtitle/QuitConfirmDialog.h"

// The continue handler goes to the chrome and to its button, so it is copied; the cancel handler
// has one user and can be moved.
QuitConfirmDialog::QuitConfirmDialog(const QString &title, const QString &message, const QString &cancelAndQuitTitle,
                                     const QString &continueAndQuitTitle, std::function<void()> onCancelAndQuit,
                                     std::function<void()> onContinueAndQuit, QWidget *parent)
    : DialogChrome(kWidth, kHeight, onContinueAndQuit,
                   Content{title,
                           false,
                           message,
                           130,
                           {Button{continueAndQuitTitle, 140, AppButtonStyle::secondary(), onContinueAndQuit,
                                   QStringLiteral("continueAndQuitButton")},
                            Button{cancelAndQuitTitle, 160, AppButtonStyle::dangerOutline(),
                                   std::move(onCancelAndQuit), QStringLiteral("cancelAndQuitButton")}},
                           false},
                   parent)
{
    setObjectName(QStringLiteral("quitConfirmDialog"));
}
