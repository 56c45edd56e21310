/*
 * Stores the outcome of a search as plain values and derives from it the environment for child
 * processes. It also reads and writes the user's chosen folder in the settings; the overloads
 * without a settings argument open the application's default QSettings and forward. The search
 * itself is not needed for any of this.
 */
#include "Platform/ToolLocator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

ToolLocator::SearchContext ToolLocator::SearchContext::current()
{
    SearchContext context;
    // An executable in /opt/app/bin gives /opt/app/share/kadrel; cleanPath resolves the ".." as
    // text, without looking at the disk.
    const QString resources =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/kadrel"));
    if (QFileInfo(resources).isDir())
        context.resourcesDirectory = resources;
    context.environment = QProcessEnvironment::systemEnvironment();
    return context;
}

ToolLocator::ToolLocator(QString ffmpegURL, QString ffprobeURL, std::optional<QString> binDirectory,
                         ToolSource source)
    : m_ffmpegURL(std::move(ffmpegURL)),
      m_ffprobeURL(std::move(ffprobeURL)),
      m_binDirectory(std::move(binDirectory)),
      m_source(source)
{
}

QProcessEnvironment ToolLocator::environment() const
{
    return environment(QProcessEnvironment::systemEnvironment());
}

QProcessEnvironment ToolLocator::environment(const QProcessEnvironment &base) const
{
    QProcessEnvironment result = base;
    // Tools that did not come from the bundle get the base environment unchanged.
    if (!m_binDirectory)
        return result;
    // With the folder /x/bin and an inherited PATH of /usr/bin:/bin, the result is
    // /x/bin:/usr/bin:/bin, so the bundled tools are found first.
    const QString inherited = base.value(QStringLiteral("PATH"));
    // An empty PATH entry means the working directory; never add one.
    result.insert(QStringLiteral("PATH"),
                  inherited.isEmpty() ? *m_binDirectory : *m_binDirectory + QLatin1Char(':') + inherited);
    return result;
}

std::optional<QString> ToolLocator::storedToolsDirectory()
{
    const QSettings settings;
    return storedToolsDirectory(settings);
}

std::optional<QString> ToolLocator::storedToolsDirectory(const QSettings &settings)
{
    const QString text = settings.value(toolsDirectoryKey()).toString();
    // An absent key also converts to an empty string, so this one test covers both cases. Storing
    // an empty path therefore reads back as none.
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

void ToolLocator::setStoredToolsDirectory(const std::optional<QString> &directory)
{
    QSettings settings;
    setStoredToolsDirectory(settings, directory);
}

void ToolLocator::setStoredToolsDirectory(QSettings &settings, const std::optional<QString> &directory)
{
    if (directory)
        settings.setValue(toolsDirectoryKey(), *directory);
    else
        settings.remove(toolsDirectoryKey());
}

const QStringList &ToolLocator::toolNames()
{
    static const QStringList names{QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")};
    return names;
}

QString ToolLocator::toolsDirectoryKey()
{
    return QStringLiteral("kadrel.toolsDirectory");
}
