#include "App/SingleInstanceChannel.h"

#include "Foundation/AppDataFolder.h"
#include "Foundation/AppLog.h"

#include <QCryptographicHash>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QUrl>

#include <unistd.h>

SingleInstanceChannel::SingleInstanceChannel(QString name, QObject *parent)
    : QObject(parent)
    , m_name(name.isEmpty() ? defaultName() : std::move(name))
{
}

SingleInstanceChannel::~SingleInstanceChannel() = default;

QString SingleInstanceChannel::defaultName()
{
    return nameFor(AppDataFolder::path());
}

QString SingleInstanceChannel::nameFor(const QString &profileFolder)
{
    // The running instance is the one on the same settings and data (the
    // profile lock is taken on the same folder): a start on another profile
    // (another XDG_DATA_HOME) runs by itself instead of handing its files
    // to a Kadrel that would open them with settings not its own.
    const QByteArray profile = QCryptographicHash::hash(QDir::cleanPath(QDir(profileFolder).absolutePath()).toUtf8(),
                                                        QCryptographicHash::Sha256)
                                   .toHex()
                                   .left(16);
    const QString name = QStringLiteral("kadrel-instance-") + QString::fromLatin1(profile);
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(name);
    return QStringLiteral("%1-%2").arg(name).arg(qulonglong(::getuid()));
}

bool SingleInstanceChannel::sendToRunningInstance(const QStringList &paths, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(m_name, QIODevice::ReadWrite);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    QByteArray message;
    for (const QString &path : paths) {
        message.append(path.toUtf8());
        message.append('\n');
    }
    // An empty line ends the message; alone, it still tells the running
    // instance to come forward.
    message.append('\n');
    socket.write(message);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    // Taken only once the running instance says so: one that is quitting
    // still has its socket open, and the system takes a message for it that
    // nobody will read.
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime()))) {
            qCWarning(AppLog::general) << "the running instance did not answer; starting on its own";
            return false;
        }
    }
    if (socket.readLine() != acknowledgement)
        return false;
    socket.disconnectFromServer();
    return true;
}

void SingleInstanceChannel::close()
{
    if (m_server)
        m_server->close();
}

bool SingleInstanceChannel::listen()
{
    if (m_server)
        return m_server->isListening();
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // A socket left behind by a crashed instance: nobody answered above, so take it over.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name)) {
            qCWarning(AppLog::general).noquote()
                << QStringLiteral("single-instance socket unavailable: %1").arg(m_server->errorString());
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceChannel::acceptConnections);
    return true;
}

void SingleInstanceChannel::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        auto handled = std::make_shared<bool>(false);
        // The message ends with an empty line (a start that only asks to be
        // shown sends that line alone); the files are taken and answered then.
        const auto take = [this, socket, buffer, handled] {
            if (*handled || buffer->size() > maximumMessageSize)
                return;
            if (*buffer != "\n" && !buffer->endsWith("\n\n"))
                return;
            *handled = true;
            QStringList paths;
            for (const QByteArray &line : buffer->split('\n')) {
                if (line.isEmpty())
                    continue;
                const QString path = QString::fromUtf8(line);
                // Only absolute paths: the sender resolved them in its own folder.
                if (QFileInfo(path).isAbsolute())
                    paths.append(QDir::cleanPath(path));
            }
            Q_EMIT filesReceived(paths);
            socket->write(acknowledgement);
            socket->flush();
        };
        connect(socket, &QLocalSocket::readyRead, this, [socket, buffer, take] {
            buffer->append(socket->readAll());
            if (buffer->size() > maximumMessageSize)
                socket->abort();
            take();
        });
        connect(socket, &QLocalSocket::disconnected, this, [socket, buffer, take] {
            buffer->append(socket->readAll());
            socket->deleteLater();
            take();
        });
    }
}

QStringList SingleInstanceChannel::filesFromArguments(const QStringList &arguments, const QString &workingDirectory)
{
    QStringList files;
    const QDir base(workingDirectory);
    for (const QString &argument : arguments) {
        if (argument.isEmpty() || argument.startsWith(QLatin1Char('-')))
            continue;
        QString path = argument;
        if (argument.startsWith(QLatin1String("file:"))) {
            const QUrl url(argument);
            if (!url.isLocalFile())
                continue;
            path = url.toLocalFile();
        } else if (argument.contains(QLatin1String("://"))) {
            continue; // a remote address, not a file
        }
        files.append(QDir::cleanPath(base.absoluteFilePath(path)));
    }
    return files;
}
