#pragma once

// The mpv player as a program of its own, driven over its JSON socket
// (--input-ipc-server): the plain player the benchmarks hold the application's
// against.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <optional>

class MpvIpc
{
public:
    // Starts mpv with `arguments` (the socket's is added) and connects to it.
    // isOpen() is false when mpv is not installed or did not answer.
    explicit MpvIpc(const QStringList &arguments)
    {
        const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
        if (mpv.isEmpty() || !m_folder.isValid())
            return;
        const QString socketPath = m_folder.filePath(QStringLiteral("mpv.socket"));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(mpv, QStringList{QStringLiteral("--input-ipc-server=") + socketPath} + arguments);
        if (!m_process.waitForStarted())
            return;
        for (int tries = 0; tries < 500 && m_socket.state() != QLocalSocket::ConnectedState; ++tries) {
            m_socket.connectToServer(socketPath);
            if (!m_socket.waitForConnected(100))
                QThread::msleep(20);
        }
    }
    ~MpvIpc()
    {
        if (isOpen())
            send(QJsonArray{QStringLiteral("quit")});
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    MpvIpc(const MpvIpc &) = delete;
    MpvIpc &operator=(const MpvIpc &) = delete;

    bool isOpen() const { return m_socket.state() == QLocalSocket::ConnectedState; }
    qint64 processId() const { return m_process.processId(); }

    // Sends `command` and reads until its answer has come and, when `until` is
    // given, a message after it that `until` accepts (an event, a property
    // change). The answer's data; none when mpv did not answer in time.
    std::optional<QJsonValue> send(const QJsonArray &command,
                                   const std::function<bool(const QJsonObject &)> &until = {}, int timeoutMs = 30000)
    {
        const int id = ++m_requestId;
        m_socket.write(QJsonDocument(QJsonObject{{QStringLiteral("command"), command}, {QStringLiteral("request_id"), id}})
                           .toJson(QJsonDocument::Compact)
                       + '\n');
        std::optional<QJsonValue> answer;
        bool seen = !until;
        while (!answer || !seen) {
            if (!m_socket.canReadLine() && !m_socket.waitForReadyRead(timeoutMs))
                return std::nullopt;
            while (m_socket.canReadLine()) {
                const QJsonObject message = QJsonDocument::fromJson(m_socket.readLine()).object();
                if (message.value(QStringLiteral("request_id")).toInt() == id)
                    answer = message.value(QStringLiteral("data"));
                else if (answer && !seen && until(message))
                    seen = true;
            }
        }
        return answer;
    }

    // Whether `message` is the event named `name`.
    static bool isEvent(const QJsonObject &message, const char *name)
    {
        return message.value(QStringLiteral("event")).toString() == QLatin1String(name);
    }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    QLocalSocket m_socket;
    int m_requestId = 0;
};
