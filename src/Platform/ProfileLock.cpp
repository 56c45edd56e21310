#include "Platform/ProfileLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

ProfileLock::ProfileLock(QString path) : m_path(std::move(path)) {}

ProfileLock::~ProfileLock()
{
    unlock();
}

ProfileLock::State ProfileLock::tryLock()
{
    if (m_state == State::held)
        return m_state;
    m_otherProcess = 0;
    m_error.clear();
    if (m_fd < 0) {
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return m_state = State::unavailable;
        }
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error != EWOULDBLOCK) {
            m_error = QString::fromLocal8Bit(std::strerror(error));
            return m_state = State::unavailable;
        }
        char text[32] = {};
        const ssize_t read = ::pread(m_fd, text, sizeof text - 1, 0);
        if (read > 0)
            m_otherProcess = QByteArray(text, int(read)).trimmed().toLongLong();
        return m_state = State::heldByOther;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // The id is for whoever finds the lock taken; the lock holds without it.
    if (::ftruncate(m_fd, 0) != 0 || ::pwrite(m_fd, pid.constData(), size_t(pid.size()), 0) != pid.size())
        m_error = QString::fromLocal8Bit(std::strerror(errno));
    return m_state = State::held;
}

void ProfileLock::unlock()
{
    if (m_fd >= 0) {
        // The id goes first, so that nobody reads it after the lock is let go.
        if (m_state == State::held && ::ftruncate(m_fd, 0) != 0)
            m_error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(m_fd); // lets the lock go
        m_fd = -1;
    }
    m_state = State::free;
}

bool ProfileLock::isStopped(qint64 pid)
{
    if (pid <= 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "<pid> (<name>) <state> …": the name may hold spaces and parentheses.
    const QByteArray line = stat.read(4096);
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size())
        return false;
    const char state = line.at(close + 2);
    return state == 'T' || state == 't';
}
