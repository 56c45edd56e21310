/*
 * Passes video files from the system to the project store, and quit requests to the quit
 * coordinator. Paths that come before the store is set wait in a list, which setProjectStore()
 * opens in order of arrival. A quit request asks the coordinator first and goes on to
 * terminateNow() only when the reply is now.
 */
#include "App/AppDelegate.h"

#include "Foundation/AppLog.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Welcome.h"
#include "Stores/ToastStore.h"
#include "Stores/Video/ProjectStore.h"

#include <QCoreApplication>
#include <QFileInfo>

AppDelegate::AppDelegate(AppQuitCoordinator *coordinator, QObject *parent)
    : QObject(parent)
    , m_coordinator(coordinator ? coordinator : &AppQuitCoordinator::shared())
{
}

const QStringList &AppDelegate::supportedExtensions()
{
    static const QStringList extensions{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v")};
    return extensions;
}

bool AppDelegate::isSupportedVideo(const QString &path)
{
    // Only the part after the last dot counts, so holiday.part1.MP4 is compared as mp4.
    return supportedExtensions().contains(QFileInfo(path).suffix().toLower());
}

void AppDelegate::setProjectStore(ProjectStore *projectStore)
{
    m_projectStore = projectStore;
    if (!m_projectStore || m_pending.isEmpty())
        return;
    // The list is emptied before opening starts, so a nested call cannot open the same paths
    // twice.
    const QStringList pending = std::exchange(m_pending, {});
    openNow(pending);
}

ProjectStore *AppDelegate::projectStore() const
{
    return m_projectStore;
}

void AppDelegate::showUnsupportedFileNotice(ToastStore *toastStore)
{
    if (toastStore)
        toastStore->show(L10n::text(L10nKeys::Welcome::supportedFormats),
                         ToastStore::noticeSeconds, ToastKind::warning);
}

void AppDelegate::openFiles(const QStringList &paths)
{
    // Whatever the name: Open Video reads any file as a video, and so does a
    // file handed over. One that is not there, or holds no video, is named
    // with the reason by the video's load.
    if (!paths.isEmpty()) {
        if (m_projectStore)
            openNow(paths);
        else
            m_pending.append(paths); // opened as soon as the start-up check is ready
    }
    // Sent for an empty list too, and after the paths were opened or kept.
    Q_EMIT filesHandedOver();
}

void AppDelegate::openNow(const QStringList &paths)
{
    for (const QString &path : paths) {
        // The guarded pointer turns null if the store is destroyed, so it is tested again before
        // each file.
        if (!m_projectStore)
            return;
        const QFileInfo info(path);
        qCInfo(AppLog::general).noquote() << QStringLiteral("open file handed over: %1").arg(info.fileName());
        m_projectStore->openVideoExternal(info.absoluteFilePath(), info.fileName());
    }
}

AppQuitCoordinator::TerminateReply AppDelegate::applicationShouldTerminate()
{
    return m_coordinator->handleApplicationTerminate();
}

void AppDelegate::requestTerminate()
{
    // Any other reply leaves the application running; ending it later then takes a separate call
    // to terminateNow().
    if (applicationShouldTerminate() == AppQuitCoordinator::TerminateReply::now)
        terminateNow();
}

void AppDelegate::terminateNow()
{
    if (m_terminator)
        m_terminator();
    else
        QCoreApplication::quit();
}
