/*
 * Keeps three export destination choices and announces each change; the two combined methods go
 * through the single setters, so a value that stays the same sends no signal.
 */
#include "Stores/Export/ExportPreferences.h"

ExportPreferences::ExportPreferences(QObject *parent) : QObject(parent) {}

void ExportPreferences::setBaseDirectory(const std::optional<QString> &directory)
{
    if (m_baseDirectory == directory)
        return;
    m_baseDirectory = directory;
    Q_EMIT baseDirectoryChanged();
}

void ExportPreferences::setAppendVideoNameFolder(bool append)
{
    if (m_appendVideoNameFolder == append)
        return;
    m_appendVideoNameFolder = append;
    Q_EMIT appendVideoNameFolderChanged();
}

void ExportPreferences::setOrganizeBySpec(bool organize)
{
    if (m_organizeBySpec == organize)
        return;
    m_organizeBySpec = organize;
    Q_EMIT organizeBySpecChanged();
}

void ExportPreferences::resetToDefault()
{
    setBaseDirectory(std::nullopt);
    setAppendVideoNameFolder(true);
    setOrganizeBySpec(false);
}

void ExportPreferences::selectBaseDirectory(const QString &directory)
{
    // The base changes first, so a slot on its signal still reads the old folder flag. The
    // organize choice stays as it was.
    setBaseDirectory(directory);
    setAppendVideoNameFolder(false);
}
