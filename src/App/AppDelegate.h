#pragma once

#include "App/AppQuitCoordinator.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class ProjectStore;
class ToastStore;

// The application's side of the desktop: it opens video files handed over by
// the system (command line, the single-instance socket, a .desktop launch)
// and routes every request to quit through the quit guard. Files that arrive
// before the composition root exists are kept and opened once it does.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    explicit AppDelegate(AppQuitCoordinator *coordinator = nullptr, QObject *parent = nullptr);

    // "mp4", "mov", "m4v" (compared after lower-casing): what a drop on the
    // welcome screen takes, and what is opened ahead at start.
    static const QStringList &supportedExtensions();
    static bool isSupportedVideo(const QString &path);

    // Set once by the composition root, after every store is linked; opens
    // the files kept until then.
    void setProjectStore(ProjectStore *projectStore);
    ProjectStore *projectStore() const;

    // Tells the user which file types open, as a warning toast.
    static void showUnsupportedFileNotice(ToastStore *toastStore);

    // Files handed over by the system, in order, whatever their extension
    // (as Open Video takes them). Each is opened as a video; one that does
    // not exist, or that holds no video Kadrel reads, is refused with its
    // path and the reason (the video store's load failure), and what is
    // open stays open.
    void openFiles(const QStringList &paths);
    // Files kept until the project store arrives.
    const QStringList &pendingFiles() const { return m_pending; }

    // The quit guard's answer to a request to quit.
    AppQuitCoordinator::TerminateReply applicationShouldTerminate();
    // A request to quit (menu, last window, the setup screen): ends the
    // application through `terminator` unless the quit guard holds it.
    void requestTerminate();
    // What ends the application (default: QCoreApplication::quit).
    void setTerminator(std::function<void()> terminator) { m_terminator = std::move(terminator); }
    // Ends the application without asking (the guard already agreed).
    void terminateNow();

Q_SIGNALS:
    // Files were handed over (even when all were skipped): the window comes forward.
    void filesHandedOver();

private:
    void openNow(const QStringList &paths);

    AppQuitCoordinator *m_coordinator = nullptr;
    QPointer<ProjectStore> m_projectStore;
    QStringList m_pending;
    std::function<void()> m_terminator;
};
