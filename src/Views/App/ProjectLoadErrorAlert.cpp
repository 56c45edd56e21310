/*
 * Builds a plain-text warning box from an error's message and path, with one button that shows the
 * file and another that is the way out.
 */
#include "Views/App/ProjectLoadErrorAlert.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Common.h"
#include "Localization/L10nKeys/Root.h"
#include "Desktop/FileRevealer.h"

#include <QPushButton>

ProjectLoadErrorAlert::ProjectLoadErrorAlert(const ProjectPersistenceErrorInfo &error, QWidget *parent)
    : QMessageBox(parent)
{
    setIcon(QMessageBox::Warning);
    // The reason and the path come from the file system: never markup.
    setTextFormat(Qt::PlainText);
    const QString title = L10n::text(L10nKeys::Root::loadProjectFailedTitle);
    setWindowTitle(title);
    setText(title);
    setInformativeText(L10n::text(L10nKeys::Root::loadProjectFailedMessage, {error.message, error.projectURL}));
    m_reveal = addButton(L10n::text(L10nKeys::Root::revealInFinder), QMessageBox::ActionRole);
    m_ok = addButton(L10n::text(L10nKeys::Common::ok), QMessageBox::RejectRole);
    setDefaultButton(qobject_cast<QPushButton *>(m_reveal));
    // Escape and the window's close button count as this button, so leaving that way reveals
    // nothing.
    setEscapeButton(m_ok);
    // Copied because the handler runs on a later click, when the caller's error may be gone.
    const QString projectFile = error.projectURL;
    connect(m_reveal, &QAbstractButton::clicked, this, [projectFile] { FileRevealer::reveal(projectFile); });
}
