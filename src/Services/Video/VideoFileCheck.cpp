#include "Services/Video/VideoFileCheck.h"

#include "Foundation/SystemErrorText.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nRuntime.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace VideoFileCheck {

namespace {

// Why a path that stat cannot follow (`error`) names no file, in words that
// say what the user finds there rather than the system's bare code.
QString unreachable(const QString &path, int error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat link {};
    const bool isLink = ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode);
    if (error == ELOOP)
        return L10nRuntime::text(L10nKeys::Reason::videoPathLinkLoop);
    if (isLink && error == ENOENT)
        return L10nRuntime::text(L10nKeys::Reason::videoPathDanglingLink, {QFileInfo(path).symLinkTarget()});
    // A name handed over in bytes that are not UTF-8 arrives with each of them
    // replaced: no file has the name it now holds, nor can any be given it.
    if (error == ENOENT && path.contains(QChar::ReplacementCharacter))
        return L10nRuntime::text(L10nKeys::Reason::videoPathNameNotUTF8);
    return SystemErrorText::of(error);
}

} // namespace

std::optional<QString> problem(const QString &path)
{
    if (path.isEmpty())
        return SystemErrorText::of(ENOENT);
    struct stat attributes {};
    // stat, not lstat: a link to a video is a video.
    if (::stat(QFile::encodeName(path).constData(), &attributes) != 0)
        return unreachable(path, errno);
    if (S_ISREG(attributes.st_mode))
        return std::nullopt;
    if (S_ISDIR(attributes.st_mode))
        return L10nRuntime::text(L10nKeys::Reason::videoPathIsFolder);
    return L10nRuntime::text(L10nKeys::Reason::videoPathNotRegularFile);
}

} // namespace VideoFileCheck
