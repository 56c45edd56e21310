// The source folders form layers, each resting on the ones below it: a file
// may include files of its own folder and of folders below it, never above.
// The order here is the one the README's layout section describes.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace {

// Bottom to top. A subfolder listed on its own is a layer of its own.
const QStringList layers{
    QStringLiteral("Foundation"),       // the toolbox: time, JSON, files, cancellation, HTTP, logs
    QStringLiteral("Platform"),         // the system's services without widgets, and the tools found on it
    QStringLiteral("Localization"),     // language packs and the texts' runtime
    QStringLiteral("Models"),           // the domain's values, records and their texts
    QStringLiteral("Planning"),         // export parameters, commands, folders and presets planned from models
    QStringLiteral("Services"),         // ffmpeg, speech, storage and the cloud: work done for the stores
    QStringLiteral("Stores"),           // the application's state and what changes it
    QStringLiteral("App"),              // the composition: makes and owns the services and stores
    QStringLiteral("Platform/Widgets"), // the system's services that need widgets: player, dialogs, keyboard
    QStringLiteral("DesignSystem"),     // colours, type and shared controls
    QStringLiteral("Commands"),         // menus and the commands they send
    QStringLiteral("Views"),            // the windows and what is in them
};

// The layer of a path relative to src/: the longest listed folder it is in;
// -1 for a file directly in src/ (the entry point, above every layer), -2
// for a folder no layer names.
int layerOf(const QString &path)
{
    if (!path.contains(QLatin1Char('/')))
        return -1;
    int found = -2;
    qsizetype longest = 0;
    for (int i = 0; i < layers.size(); ++i) {
        const QString &folder = layers.at(i);
        if (path.startsWith(folder + QLatin1Char('/')) && folder.size() > longest) {
            found = i;
            longest = folder.size();
        }
    }
    return found;
}

TEST(IncludeLayers, EveryIncludeLooksDown)
{
    const QString root = QStringLiteral(KADREL_SOURCE_DIR "/src/");
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                            QRegularExpression::MultilineOption);
    QStringList upward;
    QStringList outside;
    int files = 0;
    for (QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        const QString relative = path.mid(root.size());
        const int own = layerOf(relative);
        ++files;
        if (own == -2) {
            outside.append(relative);
            continue;
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = include.globalMatch(text); match.hasNext();) {
            const QString included = match.next().captured(1);
            const int theirs = layerOf(included);
            if (theirs == -2 || (own >= 0 && theirs > own))
                upward.append(relative + QStringLiteral(" -> ") + included);
        }
    }
    EXPECT_GT(files, 100) << "the sources were not found under " << root.toStdString();
    EXPECT_TRUE(outside.isEmpty()) << "in no layer:\n" << outside.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(upward.isEmpty()) << upward.size() << " includes look up or outside the layers:\n"
                                  << upward.join(QLatin1Char('\n')).toStdString();
}

} // namespace
