#pragma once

#include "Views/Shared/DialogChrome.h"

// Asks how to quit while remote work still runs: leave it running and quit
// (also the backdrop and Escape), or cancel it and then quit.
class QuitConfirmDialog : public DialogChrome
{
    Q_OBJECT

public:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 300;

    QuitConfirmDialog(const QString &title, const QString &message, const QString &cancelAndQuitTitle,
                      const QString &continueAndQuitTitle, std::function<void()> onCancelAndQuit,
                      std::function<void()> onContinueAndQuit, QWidget *parent = nullptr);
};
