#include "Foundation/OutputTemporary.h"

#include "Foundation/OutputsInProgress.h"

#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

OutputTemporary::OutputTemporary(const QString &target)
    : m_temporary(std::make_unique<SaveTemporary>(target, std::nullopt, SaveTemporary::Form::namedWithExtension))
{
    if (m_temporary->error() != 0)
        return;
    // Recorded once it exists and is held, by its exact name and the file made
    // there: the next start removes that file and nothing else. A kill in the
    // moment between leaves an empty hidden file, never a person's file gone.
    struct stat made {};
    if (::fstat(m_temporary->handle(), &made) != 0)
        return;
    OutputsInProgress::Entry entry;
    entry.output = QFileInfo(SaveTemporary::replacedFile(target)).absoluteFilePath();
    entry.temporary = m_temporary->path();
    entry.device = made.st_dev;
    entry.inode = made.st_ino;
    OutputsInProgress::add(entry);
    m_recorded = entry.temporary;
}

OutputTemporary::~OutputTemporary()
{
    // The temporary is gone (or in place) before the record forgets it.
    m_temporary.reset();
    if (!m_recorded.isEmpty())
        OutputsInProgress::remove(m_recorded);
}

int OutputTemporary::empty()
{
    if (m_temporary->error() != 0)
        return m_temporary->error();
    struct stat held {};
    if (::fstat(m_temporary->handle(), &held) != 0)
        return errno;
    if (held.st_size == 0)
        return 0;
    while (::ftruncate(m_temporary->handle(), 0) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

int OutputTemporary::commit()
{
    return m_temporary->commit();
}
