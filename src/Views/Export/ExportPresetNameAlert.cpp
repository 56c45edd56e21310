/*
 * Builds a small window-modal dialog that takes a typed name and hands it to the callback given at
 * construction. The Save button and the field's submit signal both lead to trySave, which closes
 * the dialog as accepted only when the callback reports no error. One message label serves as the
 * hint at first and as the error text after a failed attempt.
 */
#include "Views/Export/ExportPresetNameAlert.h"

#include "DesignSystem/AppSurface.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/AppTextField.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Common.h"
#include "Localization/L10nKeys/ExportParams.h"
#include "Views/Export/ExportSheetText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace K = L10nKeys::ExportParams;

ExportPresetNameAlert::ExportPresetNameAlert(Save save, QWidget *parent) : QDialog(parent), m_onSave(std::move(save))
{
    setWindowTitle(L10n::text(K::saveTemplateTitle));
    setWindowModality(Qt::WindowModal);
    AppSurface::appSurfaceBackground(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(10);
    QLabel *title = ExportSheetText::label(Typography::title(), this);
    title->setText(L10n::text(K::saveTemplateTitle));
    ExportSheetText::setColor(title, Palette::textPrimary());
    column->addWidget(title);
    m_message = ExportSheetText::label(Typography::caption(), this, true);
    m_message->setText(L10n::text(K::templateNameHint));
    ExportSheetText::setColor(m_message, Palette::textSecondary());
    column->addWidget(m_message);
    m_name = new AppTextField(L10n::text(K::templateName), AppTextField::Kind::text, AppTextField::Size::regular, this);
    m_name->setMinimumWidth(280);
    connect(m_name, &AppTextField::submitted, this, &ExportPresetNameAlert::trySave);
    column->addWidget(m_name);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_cancel = new AppButton(L10n::text(L10nKeys::Common::cancel), AppButtonStyle::secondary(), this);
    m_save = new AppButton(L10n::text(K::savePreset), AppButtonStyle::primary(), this);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        // The field is emptied before closing, so if the same dialog is shown again it does not
        // start with the abandoned name.
        m_name->setText(QString());
        reject();
    });
    connect(m_save, &QAbstractButton::clicked, this, &ExportPresetNameAlert::trySave);
}

void ExportPresetNameAlert::showEvent(QShowEvent *event)
{
    // Focus is requested on every show, not once in the constructor, so typing can start at once
    // also when the dialog is reopened.
    QDialog::showEvent(event);
    m_name->requestFocus();
}

void ExportPresetNameAlert::trySave()
{
    // The text is passed on as typed, with no trimming or empty check here; judging it is up to
    // the callback, which must be set, since calling an empty std::function throws.
    if (auto error = m_onSave(m_name->text())) {
        m_message->setText(*error);
        ExportSheetText::setColor(m_message, Palette::danger());
        return;
    }
    accept();
}
