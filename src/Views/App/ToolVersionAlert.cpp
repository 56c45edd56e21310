/*
 * Builds a warning box whose first button depends on one decision taken in the constructor:
 * m_manager is filled only when the offered version reaches the minimum. The button's label, its
 * action and upgradeCommand() all follow from whether m_manager is set, so they agree with each
 * other.
 */
#include "Views/App/ToolVersionAlert.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Common.h"
#include "Localization/L10nKeys/Setup.h"
#include "Localization/L10nPlatformKeys.h"
#include "Platform/PackageManagerDetector.h"
#include "Platform/ToolchainRequirement.h"
#include "Platform/VersionOrder.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPushButton>

ToolVersionAlert::ToolVersionAlert(const ToolVersionWarning &warning, QWidget *parent)
    : ToolVersionAlert(warning, PackageManagerDetector::detect(), warning.upgradeCandidate, parent)
{
}

// An offer equal to the minimum is enough: with a minimum of 6.0, an offered 6.0 keeps the
// manager, while 5.1 leaves m_manager empty and leads to the download page. An unknown offer does
// the same.
ToolVersionAlert::ToolVersionAlert(const ToolVersionWarning &warning, std::optional<PackageManager> manager,
                                   std::optional<QString> offered, QWidget *parent)
    : QMessageBox(parent)
{
    // The upgrade command only where it brings a new enough ffmpeg.
    if (manager && offered
        && VersionOrder::compare(*offered, warning.minimum) != std::strong_ordering::less)
        m_manager = std::move(manager);
    setIcon(QMessageBox::Warning);
    setTextFormat(Qt::PlainText);
    setWindowTitle(L10n::text(L10nKeys::Setup::versionTitle));
    setText(L10n::text(L10nKeys::Setup::versionTitle));
    setInformativeText(L10n::text(L10nKeys::Setup::versionMessage, {warning.detected, warning.minimum}));
    if (m_manager) {
        m_copy = addButton(L10n::text(L10nKeys::Setup::copyUpgradeCommand), QMessageBox::ActionRole);
        // The lambda holds its own copy of the command, so it needs nothing from the alert when it
        // runs.
        const QString command = m_manager->upgradeCommand;
        connect(m_copy, &QAbstractButton::clicked, this,
                [command] { QGuiApplication::clipboard()->setText(command, QClipboard::Clipboard); });
    } else {
        m_copy = addButton(L10n::text(L10nPlatformKeys::Setup::openDownloadPage), QMessageBox::ActionRole);
        connect(m_copy, &QAbstractButton::clicked, this,
                [] { QDesktopServices::openUrl(PackageManager::ffmpegDownloadPage()); });
    }
    m_ok = addButton(L10n::text(L10nKeys::Common::ok), QMessageBox::RejectRole);
    setDefaultButton(qobject_cast<QPushButton *>(m_ok));
    setEscapeButton(m_ok);
}

ToolVersionAlert *ToolVersionAlert::openOver(const ToolVersionWarning &warning, QWidget *window)
{
    // Window-modal to the main window, it holds the sheets over that window
    // too (the batch window): a Return typed for it never reaches them.
    auto *alert = new ToolVersionAlert(warning, window);
    // The alert frees itself on closing, so a caller must not use the returned pointer after that.
    // open() returns at once, without waiting for an answer.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
    return alert;
}

std::optional<QString> ToolVersionAlert::upgradeCommand() const
{
    if (!m_manager)
        return std::nullopt;
    return m_manager->upgradeCommand;
}
