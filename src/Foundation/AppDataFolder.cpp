/*
 * Joins the folder name to the generic data location; it neither creates the folder nor checks
 * that it exists.
 */
#include "Foundation/AppDataFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace AppDataFolder {

QString path()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Kadrel");
}

} // namespace AppDataFolder
