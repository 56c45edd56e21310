#pragma once

#include "Views/Shared/DialogChrome.h"

// Tells how a cancelled recognition ended. The acknowledge button (also
// Return, the backdrop and Escape) closes it; for a cloud run a second button
// opens the usage list.
class RecognitionCancelResultDialog : public DialogChrome
{
    Q_OBJECT

public:
    static constexpr int kWidth = 460;
    static constexpr int kHeight = 280;

    RecognitionCancelResultDialog(const QString &title, const QString &message, bool showsUsage,
                                  std::function<void()> onViewUsage, std::function<void()> onDismiss,
                                  QWidget *parent = nullptr);
};
