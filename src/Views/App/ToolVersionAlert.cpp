#include "Views/App/ToolVersionAlert.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>

ToolVersionAlert::ToolVersionAlert(const ToolVersionWarning &warning, QWidget *parent)
    : QMessageBox(parent)
{
    setIcon(QMessageBox::Warning);
    setTextFormat(Qt::PlainText);
    setWindowTitle(L10n::text(L10nKeys::Setup::versionTitle));
    setText(L10n::text(L10nKeys::Setup::versionTitle));
    setInformativeText(L10n::text(L10nKeys::Setup::versionMessage, {warning.detected, warning.minimum}));
    m_copy = addButton(L10n::text(L10nKeys::Setup::copyUpgradeCommand), QMessageBox::ActionRole);
    m_ok = addButton(L10n::text(L10nKeys::Common::ok), QMessageBox::RejectRole);
    setDefaultButton(qobject_cast<QPushButton *>(m_ok));
    setEscapeButton(m_ok);
    connect(m_copy, &QAbstractButton::clicked, this,
            [] { QGuiApplication::clipboard()->setText(upgradeCommand(), QClipboard::Clipboard); });
}
