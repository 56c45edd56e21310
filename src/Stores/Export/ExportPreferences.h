#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The user's destination choices while the application runs (never saved).
// Lives on the UI thread with the export workflow that owns it; each change
// signal fires only when the value really changes.
class ExportPreferences : public QObject
{
    Q_OBJECT

public:
    explicit ExportPreferences(QObject *parent = nullptr);

    // The folder the user chose; none means the workflow's default base folder.
    const std::optional<QString> &baseDirectory() const { return m_baseDirectory; }
    void setBaseDirectory(const std::optional<QString> &directory);

    bool appendVideoNameFolder() const { return m_appendVideoNameFolder; }
    void setAppendVideoNameFolder(bool append);

    bool organizeBySpec() const { return m_organizeBySpec; }
    void setOrganizeBySpec(bool organize);

    // None, true, false.
    void resetToDefault();
    // The folder the user picked: it becomes the base, without a video-name folder.
    void selectBaseDirectory(const QString &directory);

Q_SIGNALS:
    void baseDirectoryChanged();
    void appendVideoNameFolderChanged();
    void organizeBySpecChanged();

private:
    std::optional<QString> m_baseDirectory;
    bool m_appendVideoNameFolder = true;
    bool m_organizeBySpec = false;
};
