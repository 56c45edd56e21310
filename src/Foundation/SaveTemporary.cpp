#include "Foundation/SaveTemporary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QLatin1StringView marker(".kadrel-save-");
constexpr qsizetype randomLength = 8;
// Each try draws a new name; so many taken in a row means something else is wrong.
constexpr int nameTries = 100;

bool isNameCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// What follows the random part of a temporary of `fileName` in the named
// form: "." + its extension, or nothing for a name without one.
QString extensionSuffix(const QString &fileName)
{
    const QString extension = QFileInfo(fileName).suffix();
    return extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
}

// "." + file name + marker; the file name is shortened when the whole name
// (with `suffix` after the random part) would pass the longest a file system allows.
QString namePrefix(const QString &fileName, const QString &suffix = {})
{
    QString kept = fileName;
    const qsizetype fixed = 1 + marker.size() + randomLength + QFile::encodeName(suffix).size();
    const auto fits = [&] { return QFile::encodeName(kept).size() + fixed <= NAME_MAX; };
    while (!kept.isEmpty() && !fits())
        kept.chop(kept.size() > 1 && kept.at(kept.size() - 1).isLowSurrogate() ? 2 : 1);
    return QLatin1Char('.') + kept + marker;
}

QString randomPart()
{
    static const char characters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString part(randomLength, Qt::Uninitialized);
    for (QChar &c : part)
        c = QLatin1Char(characters[QRandomGenerator::global()->bounded(int(sizeof characters - 1))]);
    return part;
}

// Blocks while a sweep holds the lock (only for as long as it takes to look at
// the file). A file system without such locks gives none: its sweeps cannot
// take one either, and so leave every temporary alone.
void lock(int handle)
{
    while (::flock(handle, LOCK_EX) != 0 && errno == EINTR) {
    }
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `path` still names the file open at `handle`.
bool stillNamed(int handle, const QByteArray &path)
{
    struct stat opened;
    struct stat named;
    return ::fstat(handle, &opened) == 0 && ::lstat(path.constData(), &named) == 0 && sameFile(opened, named);
}

} // namespace

QString SaveTemporary::replacedFile(const QString &target)
{
    QFileInfo info(target);
    int depth = 128;
    while (info.isSymLink() && --depth > 0)
        info.setFile(info.symLinkTarget());
    return depth > 0 ? info.filePath() : target;
}

SaveTemporary::SaveTemporary(const QString &target, std::optional<mode_t> mode, Form form)
    : m_target(replacedFile(target))
{
    const QFileInfo info(m_target);
    const QString folder = info.absolutePath();
    if (form == Form::namedWithExtension)
        m_suffix = extensionSuffix(info.fileName());
    m_prefix = QDir(folder).filePath(namePrefix(info.fileName(), m_suffix));

    struct stat existing {};
    const bool exists = ::stat(QFile::encodeName(m_target).constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        m_error = EISDIR;
        return;
    }
    // A file its owner made read-only is not replaced behind their back.
    if (exists && ::access(QFile::encodeName(m_target).constData(), W_OK) != 0) {
        m_error = errno;
        return;
    }
    // Private until its final permissions are set, unless those are the usual ones.
    const mode_t createMode = mode || exists ? 0600 : 0666;
    if (form == Form::unnamedWherePossible)
        openUnnamed(folder, createMode);
    if (m_handle < 0)
        openNamed(createMode);
    if (m_handle < 0)
        return;
    m_error = applyMode(mode, exists, existing.st_mode);
}

SaveTemporary::~SaveTemporary()
{
    if (m_handle < 0)
        return;
    // Removed while still locked, so that no sweep ever finds it unlocked.
    if (!m_committed && !m_path.isEmpty())
        ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_handle);
}

void SaveTemporary::openUnnamed(const QString &folder, mode_t createMode)
{
    const int handle = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, createMode);
    // Any refusal (no such files on this file system, an older kernel) leaves
    // the named way, which then reports a real failure such as a missing folder.
    if (handle < 0)
        return;
    lock(handle);
    m_handle = handle;
    m_unnamed = true;
}

void SaveTemporary::openNamed(mode_t createMode)
{
    for (int attempt = 0; attempt < nameTries; ++attempt) {
        const QString path = m_prefix + randomPart() + m_suffix;
        const QByteArray native = QFile::encodeName(path);
        const int handle = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
        if (handle < 0) {
            if (errno == EEXIST)
                continue;
            m_error = errno;
            return;
        }
        lock(handle);
        // A sweep that came between the creation and the lock took it for a
        // leftover and removed it: start again under another name.
        if (!stillNamed(handle, native)) {
            ::close(handle);
            continue;
        }
        m_handle = handle;
        m_path = path;
        return;
    }
    m_error = EEXIST;
}

int SaveTemporary::applyMode(std::optional<mode_t> mode, bool targetExists, mode_t existingMode)
{
    if (!mode && !targetExists)
        return 0;
    const mode_t wanted = mode ? *mode : existingMode & 07777;
    return ::fchmod(m_handle, wanted) == 0 ? 0 : errno;
}

int SaveTemporary::commit()
{
    if (m_handle < 0)
        return m_error != 0 ? m_error : EBADF;
    if (m_unnamed) {
        // An unnamed file gets a name of its own first: only a name can be
        // renamed over the file, and linking it straight to the file's name
        // would fail where the file exists.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_handle);
        int error = EEXIST;
        for (int attempt = 0; attempt < nameTries && error == EEXIST; ++attempt) {
            const QString path = m_prefix + randomPart();
            const QByteArray native = QFile::encodeName(path);
            error = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, native.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
            // Without /proc, the handle itself (which needs more privileges).
            if (error != 0 && error != EEXIST)
                error = ::linkat(m_handle, "", AT_FDCWD, native.constData(), AT_EMPTY_PATH) == 0 ? 0 : errno;
            if (error == 0)
                m_path = path;
        }
        if (error != 0)
            return error;
    }
    if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(m_target).constData()) != 0)
        return errno;
    m_committed = true;
    return 0;
}

bool SaveTemporary::isNameOf(QStringView entryName, const QString &fileName)
{
    const auto hasForm = [&](const QString &suffix) {
        const QString prefix = namePrefix(fileName, suffix);
        if (entryName.size() != prefix.size() + randomLength + suffix.size() || !entryName.startsWith(prefix)
            || !entryName.endsWith(suffix))
            return false;
        for (const QChar c : entryName.mid(prefix.size(), randomLength)) {
            if (!isNameCharacter(c))
                return false;
        }
        return true;
    };
    const QString extension = extensionSuffix(fileName);
    return hasForm(QString()) || (!extension.isEmpty() && hasForm(extension));
}

SaveTemporary::Leftover SaveTemporary::removeIfAbandoned(const QString &path)
{
    return removeAbandoned(path, std::nullopt);
}

SaveTemporary::Leftover SaveTemporary::removeIfAbandoned(const QString &path, dev_t device, ino_t inode)
{
    return removeAbandoned(path, std::make_pair(device, inode));
}

SaveTemporary::Leftover SaveTemporary::removeAbandoned(const QString &path, std::optional<std::pair<dev_t, ino_t>> made)
{
    const QByteArray native = QFile::encodeName(path);
    const auto leftover = [&made](const struct stat &attributes) {
        // A second name (a hard link a person made) or another owner: not ours to remove.
        if (!S_ISREG(attributes.st_mode) || attributes.st_nlink != 1 || attributes.st_uid != ::geteuid())
            return false;
        // Another file under the name the writer had made: not the one it made.
        return !made || (attributes.st_dev == made->first && attributes.st_ino == made->second);
    };
    struct stat named;
    if (::lstat(native.constData(), &named) != 0 || !leftover(named))
        return Leftover::notOurs;
    // Opened for writing where it can be: a network file system grants an
    // exclusive lock only on such a handle.
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int handle = ::open(native.constData(), O_RDWR | flags);
    if (handle < 0 && (errno == EACCES || errno == EROFS))
        handle = ::open(native.constData(), O_RDONLY | flags);
    if (handle < 0)
        return errno == ENOENT ? Leftover::notOurs : Leftover::stuck;
    Leftover found = Leftover::notOurs;
    struct stat opened;
    // Whoever writes it holds the lock; a file system without locks refuses it
    // too, for good: what it holds is never removed.
    if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            found = Leftover::held;
    } else if (::fstat(handle, &opened) == 0 && leftover(opened) && stillNamed(handle, native)) {
        if (::unlink(native.constData()) == 0)
            found = Leftover::removed;
        else if (errno != ENOENT)
            found = Leftover::stuck;
    }
    ::close(handle);
    return found;
}
