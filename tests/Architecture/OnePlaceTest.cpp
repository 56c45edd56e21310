// What the code keeps in one place, so that a change is made once: a built-in
// preset id written in a second file, or a toast's duration written at its
// call, would be a second list that nothing makes agree with the first.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QStringList>

namespace {

// Every header and unit of src/, as (path relative to src/, text).
QList<QPair<QString, QString>> sources()
{
    const QString root = QStringLiteral(KADREL_SOURCE_DIR "/src/");
    QList<QPair<QString, QString>> files;
    for (QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.append({path.mid(root.size()), QString::fromUtf8(file.readAll())});
        else
            ADD_FAILURE() << "unreadable: " << path.toStdString();
    }
    return files;
}

} // namespace

TEST(OnePlace, BuiltInPresetIdsAreWrittenInOneFile)
{
    static const QRegularExpression presetID(QStringLiteral("kadrel\\.builtin\\.\\w+"));
    QStringList files;
    for (const auto &[path, text] : sources()) {
        if (presetID.match(text).hasMatch())
            files.append(path);
    }
    EXPECT_EQ(files, QStringList{QStringLiteral("Models/Export/ExportPresetCatalog.cpp")});
}

// A toast shown with its kind written out takes its duration by name from
// ToastStore, never as a number or a constant of the caller's own.
TEST(OnePlace, ToastsTakeTheirDurationsFromToastStore)
{
    static const QRegularExpression call(QStringLiteral(",\\s*([^,()]+?),\\s*ToastKind::\\w+\\s*\\)"));
    static const QRegularExpression named(QStringLiteral("^ToastStore::\\w+Seconds$"));
    int calls = 0;
    for (const auto &[path, text] : sources()) {
        for (auto it = call.globalMatch(text); it.hasNext();) {
            const QString duration = it.next().captured(1).trimmed();
            ++calls;
            EXPECT_TRUE(named.match(duration).hasMatch()) << path.toStdString() << ": " << duration.toStdString();
        }
    }
    EXPECT_GT(calls, 0) << "no toast call found: the pattern no longer matches the code";
}
