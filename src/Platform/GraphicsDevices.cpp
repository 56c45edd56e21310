/*
 * Looks for device files by name and opens none; a missing folder lists as empty.
 */
#include "Platform/GraphicsDevices.h"

#include <QDir>

namespace GraphicsDevices {

bool present(const QString &deviceRoot)
{
    // Device files are "system" entries to QDir.
    const QDir::Filters filters = QDir::System | QDir::Files | QDir::NoDotAndDotDot;
    const QDir dri(QDir(deviceRoot).filePath(QStringLiteral("dri")));
    if (!dri.entryList({QStringLiteral("card*"), QStringLiteral("renderD*")}, filters).isEmpty())
        return true;
    // The digit keeps out nodes such as nvidiactl, which do not stand for a card.
    return !QDir(deviceRoot).entryList({QStringLiteral("nvidia[0-9]*")}, filters).isEmpty();
}

} // namespace GraphicsDevices
