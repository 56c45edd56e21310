/*
 * Asks about each kept edit in its own modal box and carries out the answer through the KeptEdits
 * store. offerAll walks the entries in the order the store gives them, and messageFor builds the
 * longer text of each box. An entry answered with neither restore nor discard is left untouched.
 */
#include "Views/App/KeptEditsOffer.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Quit.h"
#include "Localization/LocalizationStore.h"
#include "Views/Shared/UnsavedQuitDialog.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace KeptEditsOffer {

QString messageFor(const KeptEdits::Entry &entry)
{
    const QString when = LocalizationStore::shared().locale().toString(entry.keptAt.toLocalTime(), QLocale::ShortFormat);
    // The quit dialog's message is reused without its first paragraph: section with start 1 keeps
    // what follows the first blank line, so paragraphs A, B, C give B and C.
    QString message = L10n::text(L10nKeys::Quit::keptMessage, {when}) + QStringLiteral("\n\n")
                      + UnsavedQuitDialog::messageFor({{entry.kind, entry.path, entry.reason}})
                            .section(QStringLiteral("\n\n"), 1);
    if (entry.isOvertaken())
        message += QStringLiteral("\n\n") + L10n::text(L10nKeys::Quit::keptNewer);
    return message;
}

void offerAll(QWidget *parent)
{
    for (const KeptEdits::Entry &entry : KeptEdits::entries()) {
        QMessageBox box(parent);
        box.setObjectName(QStringLiteral("keptEditsOffer"));
        box.setTextFormat(Qt::PlainText);
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(L10n::text(L10nKeys::Quit::keptTitle));
        box.setText(L10n::text(L10nKeys::Quit::keptTitle));
        // Pack texts and file names: never read as markup.
        box.setInformativeText(messageFor(entry));
        // QMessageBox creates this label when an informative text is set and does not pass its own
        // text format on to it, so the lookup must come after setInformativeText.
        if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText);
        QPushButton *restore = box.addButton(L10n::text(L10nKeys::Quit::keptRestore), QMessageBox::AcceptRole);
        QPushButton *discard = box.addButton(L10n::text(L10nKeys::Quit::keptDiscard), QMessageBox::DestructiveRole);
        QPushButton *later = box.addButton(L10n::text(L10nKeys::Quit::keptLater), QMessageBox::RejectRole);
        box.setDefaultButton(restore);
        box.setEscapeButton(later);
        box.exec();
        if (box.clickedButton() == restore) {
            // A filled optional carries the reason for the failure. The loop then goes on to the
            // next entry without calling forget.
            if (const std::optional<QString> failure = KeptEdits::restore(entry)) {
                QMessageBox failed(QMessageBox::Warning, L10n::text(L10nKeys::Quit::keptTitle),
                                   L10n::text(L10nKeys::Quit::keptFailed, {*failure}), QMessageBox::Ok, parent);
                failed.setTextFormat(Qt::PlainText);
                failed.exec();
            }
        } else if (box.clickedButton() == discard) {
            KeptEdits::forget(entry);
        }
    }
}

} // namespace KeptEditsOffer
