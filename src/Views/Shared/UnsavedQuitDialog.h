#pragma once

#include "Stores/UnsavedEdits.h"
#include "Views/Shared/DialogChrome.h"

#include <QList>

// Asks what a quit does with edits that could not be written (a full disk):
// names each (what it is, its file, why), then try again (Return), quit
// without them, or keep working (also the backdrop and Escape).
class UnsavedQuitDialog : public DialogChrome
{
    Q_OBJECT

public:
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 360;

    UnsavedQuitDialog(const QList<UnsavedEdits::Item> &items, std::function<void()> onRetry,
                      std::function<void()> onQuitWithoutSaving, std::function<void()> onKeepRunning,
                      QWidget *parent = nullptr);

    // The message: what could not be saved, one block per file.
    static QString messageFor(const QList<UnsavedEdits::Item> &items);
};
