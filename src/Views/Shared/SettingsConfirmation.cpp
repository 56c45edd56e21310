/*
 * Both dialogs are built on the heap, shown with QMessageBox::open(), which returns at once, and
 * delete themselves on closing. The outcome of a confirmation therefore arrives through its
 * callbacks, not through a return value. The returned pointer is valid only until the dialog
 * closes.
 */
#include "Views/Shared/SettingsConfirmation.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Common.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Messages can carry pack texts and file names: never read as markup.
void setMessage(QMessageBox *box, const QString &message)
{
    box->setInformativeText(message);
    // The box's own text format covers the main text only, so the informative label is found by
    // Qt's internal name. Qt creates that label when the informative text is set, hence the order.
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
}

} // namespace

namespace SettingsConfirmation {

QMessageBox *open(QWidget *parent, const QString &title, const QString &message, const QString &destructive,
                  std::function<void()> onConfirm, std::function<void()> onClose)
{
    auto *box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("settingsConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(title);
    box->setText(title);
    setMessage(box, message);
    QPushButton *confirm = box->addButton(destructive, QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    QPushButton *cancel = box->addButton(L10n::text(L10nKeys::Common::cancel), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Return lands on cancel by default, so confirming takes a deliberate choice.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The callbacks live in the connection and go with the box. Esc counts as a click on cancel,
    // so it runs onClose alone; the destructive button runs onConfirm first, then onClose.
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, confirm, onConfirm = std::move(onConfirm), onClose = std::move(onClose)] {
                         if (box->clickedButton() == confirm && onConfirm)
                             onConfirm();
                         if (onClose)
                             onClose();
                     });
    box->open();
    return box;
}

QMessageBox *alert(QWidget *parent, const QString &title, const QString &message)
{
    auto *box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("settingsAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(title);
    box->setText(title);
    setMessage(box, message);
    QPushButton *ok = box->addButton(L10n::text(L10nKeys::Common::ok), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    box->setDefaultButton(ok);
    // With a single button, Return and Esc both end the alert the same way.
    box->setEscapeButton(ok);
    box->open();
    return box;
}

} // namespace SettingsConfirmation
