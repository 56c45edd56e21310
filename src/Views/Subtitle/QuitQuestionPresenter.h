#pragma once

#include "App/AppQuitCoordinator.h"
#include "Views/Shared/DialogLayerStack.h"
#include "Views/Shared/UnsavedQuitDialog.h"
#include "Views/Subtitle/QuitConfirmDialog.h"

#include <QObject>
#include <QPointer>

// Shows the quit questions of the quit coordinator in one window's dialog
// layers while the coordinator asks them: leave the remote work running and
// quit (also a click beside the card and Escape), or cancel it and quit; and,
// for edits that could not be written, try again, quit without them or keep
// working. The main window and each sheet that covers it keep one, so the
// question is seen wherever the user looks.
class QuitQuestionPresenter : public QObject
{
    Q_OBJECT

public:
    QuitQuestionPresenter(DialogLayerStack *layers, int zIndex, AppQuitCoordinator *coordinator,
                          QObject *parent = nullptr);

    QuitConfirmDialog *dialog() const { return m_dialog; }
    UnsavedQuitDialog *unsavedDialog() const { return m_unsavedDialog; }

private:
    void sync();

    QPointer<DialogLayerStack> m_layers;
    int m_zIndex;
    QPointer<AppQuitCoordinator> m_coordinator;
    QPointer<QuitConfirmDialog> m_dialog;
    QPointer<UnsavedQuitDialog> m_unsavedDialog;
};
