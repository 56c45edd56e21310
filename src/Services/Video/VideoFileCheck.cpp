#include "Services/Video/VideoFileCheck.h"

#include "Foundation/SystemErrorText.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nRuntime.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace VideoFileCheck {

std::optional<QString> problem(const QString &path)
{
    struct stat attributes {};
    // stat, not lstat: a link to a video is a video.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &attributes) != 0)
        return SystemErrorText::of(path.isEmpty() ? ENOENT : errno);
    if (S_ISREG(attributes.st_mode))
        return std::nullopt;
    if (S_ISDIR(attributes.st_mode))
        return L10nRuntime::text(L10nKeys::Reason::videoPathIsFolder);
    return L10nRuntime::text(L10nKeys::Reason::videoPathNotRegularFile);
}

} // namespace VideoFileCheck
