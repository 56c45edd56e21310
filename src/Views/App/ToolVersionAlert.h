#pragma once

#include "Platform/PackageManager.h"
#include "Platform/ToolVersionWarning.h"

#include <QMessageBox>

#include <optional>

// Warns that the installed ffmpeg is older than recommended. With a package
// manager on the system that offers a new enough ffmpeg it offers to copy that
// manager's upgrade command; otherwise (no manager, or one whose ffmpeg is as
// old) to open the ffmpeg download page. Either button closes it.
class ToolVersionAlert : public QMessageBox
{
    Q_OBJECT

public:
    // Names the package manager detected on the running system and the
    // version the warning says it would upgrade ffmpeg to.
    explicit ToolVersionAlert(const ToolVersionWarning &warning, QWidget *parent = nullptr);
    // `offered`: the version `manager` would upgrade ffmpeg to; none when unknown.
    ToolVersionAlert(const ToolVersionWarning &warning, std::optional<PackageManager> manager,
                     std::optional<QString> offered, QWidget *parent = nullptr);

    // Opens the alert window-modal over `window` and returns it; it deletes
    // itself when closed.
    static ToolVersionAlert *openOver(const ToolVersionWarning &warning, QWidget *window);

    // The command the first button copies; none when it opens the download page.
    std::optional<QString> upgradeCommand() const;
    // Copies the upgrade command, or opens the download page.
    QAbstractButton *copyUpgradeButton() const { return m_copy; }
    QAbstractButton *okButton() const { return m_ok; }

private:
    std::optional<PackageManager> m_manager;
    QAbstractButton *m_copy = nullptr;
    QAbstractButton *m_ok = nullptr;
};
