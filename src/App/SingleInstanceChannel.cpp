#include "App/SingleInstanceChannel.h"

#include "Foundation/AppLog.h"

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
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(QStringLiteral("kadrel-instance"));
    return QStringLiteral("kadrel-instance-%1").arg(qulonglong(::getuid()));
}

bool SingleInstanceChannel::sendToRunningInstance(const QStringList &paths, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_name, QIODevice::WriteOnly);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray message;
    for (const QString &path : paths) {
        message.append(path.toUtf8());
        message.append('\n');
    }
    // An empty message still tells the running instance to come forward.
    message.append('\n');
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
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
        connect(socket, &QLocalSocket::readyRead, this, [socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > maximumMessageSize)
                socket->abort();
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            socket->deleteLater();
            if (buffer->size() > maximumMessageSize || !buffer->endsWith('\n'))
                return;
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
