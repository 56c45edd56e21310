#pragma once

#include "Views/Shared/DialogChrome.h"

// Asks whether running work (a recognition or a batch) should really be
// cancelled. Keep, the backdrop and Escape keep it running; Return does nothing.
class RecognitionCancelConfirmDialog : public DialogChrome
{
    Q_OBJECT

public:
    static constexpr int kWidth = 460;
    static constexpr int kHeight = 280;

    RecognitionCancelConfirmDialog(const QString &title, const QString &message, const QString &confirmTitle,
                                   const QString &keepTitle, std::function<void()> onConfirm,
                                   std::function<void()> onKeep, QWidget *parent = nullptr);
};
