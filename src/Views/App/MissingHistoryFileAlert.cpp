/*
 * Builds the whole question in the constructor and removes nothing itself: whoever shows it
 * compares the clicked button with the two accessors and acts on the result.
 */
#include "Views/App/MissingHistoryFileAlert.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Common.h"
#include "Localization/L10nKeys/Welcome.h"
#include "Localization/L10nPlatformKeys.h"
#include "Models/KadrelError.h"

#include <QPushButton>

MissingHistoryFileAlert::MissingHistoryFileAlert(const QString &path, QWidget *parent) : QMessageBox(parent)
{
    setIcon(QMessageBox::Warning);
    // The path comes from the file system: never markup.
    setTextFormat(Qt::PlainText);
    const QString title = L10n::text(L10nPlatformKeys::Video::openFailedTitle);
    setWindowTitle(title);
    setText(title);
    setInformativeText(KadrelError::sourceMissing(path).message());
    m_remove = addButton(L10n::text(L10nKeys::Welcome::historyRemove), QMessageBox::DestructiveRole);
    m_cancel = addButton(L10n::text(L10nKeys::Common::cancel), QMessageBox::RejectRole);
    // Return and Escape both land on Cancel, so only a deliberate choice removes the entry. The
    // cast is needed because setDefaultButton takes a QPushButton.
    setDefaultButton(qobject_cast<QPushButton *>(m_cancel));
    setEscapeButton(m_cancel);
}
