/*
 * Asks the file manager over the session bus to show a file, with the containing folder as
 * fallback. The fallback runs at once without a bus connection, otherwise from the handler of the
 * asynchronous reply.
 */
#include "Desktop/FileRevealer.h"

#include "Foundation/AppLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

void openContainingFolder(const QString &path)
{
    // A folder is opened itself; for a file "/a/b.mp4" the folder is "/a".
    const QFileInfo info(path);
    // A file that is gone still has a folder worth showing; a missing folder shows nothing.
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    if (!QFileInfo(folder).isDir())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace

namespace FileRevealer {

void reveal(const QString &path)
{
    if (path.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openContainingFolder(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString()} << QString();
    // With no answer in 5000 ms the reply counts as an error, which leads to the folder. The
    // handler keeps its own copy of the path because reveal() has returned by then.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [path](QDBusPendingCallWatcher *self) {
        const QDBusPendingReply<> reply = *self;
        if (reply.isError()) {
            qCInfo(AppLog::general).noquote() << "no file manager service; opening the folder instead:"
                                              << reply.error().name();
            openContainingFolder(path);
        }
        // The watcher has no parent and must free itself; deletion is deferred because its signal
        // is still being delivered.
        self->deleteLater();
    });
}

} // namespace FileRevealer
