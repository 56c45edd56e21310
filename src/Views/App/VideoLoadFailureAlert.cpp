/*
 * Fills a warning box with the failed path and its reason, and makes its single OK button answer
 * both Return and Escape.
 */
#include "Views/App/VideoLoadFailureAlert.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Common.h"
#include "Localization/L10nPlatformKeys.h"

#include <QPushButton>

VideoLoadFailureAlert::VideoLoadFailureAlert(const VideoLoadFailure &failure, QWidget *parent) : QMessageBox(parent)
{
    setIcon(QMessageBox::Warning);
    // The path and the reason come from the file system and ffprobe: never markup.
    setTextFormat(Qt::PlainText);
    const QString title = L10n::text(L10nPlatformKeys::Video::openFailedTitle);
    setWindowTitle(title);
    setText(title);
    setInformativeText(L10n::text(L10nPlatformKeys::Video::openFailedMessage, {failure.path, failure.reason}));
    m_ok = addButton(L10n::text(L10nKeys::Common::ok), QMessageBox::AcceptRole);
    // The member has the base button type, while setDefaultButton() takes a QPushButton, hence the
    // cast.
    setDefaultButton(qobject_cast<QPushButton *>(m_ok));
    setEscapeButton(m_ok);
}
