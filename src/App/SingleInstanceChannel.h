#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

// One running Kadrel per profile (the user's data folder): a later start on
// it hands its files to the running one over a local socket that only this
// user can reach, and ends.
// Messages are UTF-8 absolute paths, one per line, ended by an empty line,
// which the running instance answers once it has them; what arrives is
// checked like any file handed over by the system.
class SingleInstanceChannel : public QObject
{
    Q_OBJECT

public:
    // `name`: the socket's name or full path; empty: defaultName().
    explicit SingleInstanceChannel(QString name = {}, QObject *parent = nullptr);
    ~SingleInstanceChannel() override;

    // In the user's private runtime folder when there is one, named after
    // the profile this process runs on: nameFor(AppDataFolder::path()).
    static QString defaultName();
    static QString nameFor(const QString &profileFolder);
    const QString &name() const { return m_name; }

    // Hands `paths` to a running instance; true when one took them and said
    // so within `timeoutMs`. An instance that does not answer (one that is
    // quitting, or hangs) has not taken them: this start goes on by itself.
    bool sendToRunningInstance(const QStringList &paths, int timeoutMs = 5000);
    // Becomes the running instance; false when the socket cannot be made.
    bool listen();
    // Takes no more files: a start from now on runs by itself. At quit.
    void close();

    // Turns command-line arguments into absolute paths ("file:" URLs allowed,
    // options skipped), relative to `workingDirectory`.
    static QStringList filesFromArguments(const QStringList &arguments, const QString &workingDirectory);

    // Largest message accepted from another instance.
    static constexpr qint64 maximumMessageSize = 1024 * 1024;
    // The running instance's answer.
    static constexpr const char *acknowledgement = "taken\n";

Q_SIGNALS:
    // A later start handed these files over (possibly none: it only asked to be shown).
    void filesReceived(const QStringList &paths);

private:
    void acceptConnections();

    QString m_name;
    QLocalServer *m_server = nullptr;
};
