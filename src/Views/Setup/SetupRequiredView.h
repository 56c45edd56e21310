#pragma once

#include "Platform/PackageManagerDetector.h"
#include "Platform/ToolLocatorCheck.h"

#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class AppButton;
class FileDialogService;
class QVBoxLayout;

// Fills the main window when no usable ffmpeg/ffprobe pair was found: which
// tools are missing, how to install them, which folders were searched, and
// three ways on (check again, choose the tools folder, quit). It holds no
// state; every decision goes back through the callbacks.
class SetupRequiredView : public QWidget
{
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void()> onRecheck;
        std::function<void(const QString &directory)> onSelectDirectory;
        std::function<void()> onQuit;
    };

    SetupRequiredView(ToolLocatorCheck check, Callbacks callbacks, FileDialogService *dialogs,
                      QWidget *parent = nullptr);

    // The package manager the install box names; none when no known one is
    // installed, and the box links to the ffmpeg download page instead.
    std::optional<PackageManager> packageManager() const;

    // For tests: what package-manager detection reads (default: the running
    // system's); rebuilds the view.
    void setPackageManagerEnvironmentForTesting(const PackageManagerDetector::Environment &environment);

    AppButton *recheckButton() const { return m_recheck; }
    AppButton *chooseDirectoryButton() const { return m_choose; }
    // Null when no package manager was found.
    AppButton *copyButton() const { return m_copy; }
    // Null when a package manager was found.
    AppButton *downloadPageButton() const { return m_downloadPage; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void chooseDirectory();

    ToolLocatorCheck m_check;
    Callbacks m_callbacks;
    FileDialogService *m_dialogs = nullptr;
    PackageManagerDetector::Environment m_environment;
    QVBoxLayout *m_layout = nullptr;
    AppButton *m_recheck = nullptr;
    AppButton *m_choose = nullptr;
    AppButton *m_quit = nullptr;
    AppButton *m_copy = nullptr;
    AppButton *m_downloadPage = nullptr;
};
