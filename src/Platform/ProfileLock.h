#pragma once

#include <QString>
#include <QtGlobal>

// The claim of one running Kadrel on its profile (its settings, presets and
// the records of its own folder): an advisory lock (flock) on a file of that
// folder, which the system lets go when the process ends however it ends, and
// the holder's process id written in it. Nothing of age or names is guessed:
// a live holder, even a stopped one, keeps it. The file is not inherited by
// the programs the holder starts.
class ProfileLock
{
public:
    enum class State { free, held, heldByOther, unavailable };

    explicit ProfileLock(QString path);
    ~ProfileLock();
    ProfileLock(const ProfileLock &) = delete;
    ProfileLock &operator=(const ProfileLock &) = delete;

    // Takes the lock without waiting: held (by this process, its id written
    // in the file), heldByOther (otherProcess() says who), or unavailable (the
    // file cannot be made, as on a read-only home: error() says why).
    State tryLock();
    // Lets the lock go; a later tryLock takes it again.
    void unlock();
    State state() const { return m_state; }
    // The id the holder wrote, after heldByOther; 0 when it wrote none yet.
    qint64 otherProcess() const { return m_otherProcess; }
    QString error() const { return m_error; }
    const QString &path() const { return m_path; }

    // Whether the process `pid` is stopped (SIGSTOP, a debugger): it can
    // answer nothing until it is continued.
    static bool isStopped(qint64 pid);

private:
    QString m_path;
    int m_fd = -1;
    State m_state = State::free;
    qint64 m_otherProcess = 0;
    QString m_error;
};
