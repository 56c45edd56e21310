#pragma once

#include "Infrastructure/ToolLocatorCheck.h"

#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>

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

    // The command offered when Homebrew is present.
    static QString installCommand() { return QStringLiteral("brew install ffmpeg"); }
    static const QStringList &homebrewPaths();
    // True when the first, else the second, of `paths` is an executable file.
    static bool isHomebrewInstalled(const QStringList &paths = homebrewPaths());
    static QUrl homebrewWebsite();

    // For tests: the paths tested for Homebrew (default homebrewPaths()); rebuilds the view.
    void setHomebrewPathsForTesting(const QStringList &paths);

    AppButton *recheckButton() const { return m_recheck; }
    AppButton *chooseDirectoryButton() const { return m_choose; }
    AppButton *quitButton() const { return m_quit; }
    // Null when Homebrew is absent.
    AppButton *copyButton() const { return m_copy; }
    // Null when Homebrew is present.
    AppButton *homebrewOpenButton() const { return m_homebrewOpen; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void chooseDirectory();

    ToolLocatorCheck m_check;
    Callbacks m_callbacks;
    FileDialogService *m_dialogs = nullptr;
    QStringList m_homebrewPaths;
    QVBoxLayout *m_layout = nullptr;
    AppButton *m_recheck = nullptr;
    AppButton *m_choose = nullptr;
    AppButton *m_quit = nullptr;
    AppButton *m_copy = nullptr;
    AppButton *m_homebrewOpen = nullptr;
};
