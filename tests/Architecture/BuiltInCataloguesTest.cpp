// A built-in catalogue is one table that the rest of the code reads: a preset
// id written in a second file would be a second list that a new preset has to
// be added to, and that nothing makes agree with the first.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

TEST(BuiltInCatalogues, EveryBuiltInPresetIdIsWrittenInOneFile)
{
    static const QRegularExpression presetID(QStringLiteral("kadrel\\.builtin\\.\\w+"));
    const QString root = QStringLiteral(KADREL_SOURCE_DIR "/src/");
    QStringList files;
    for (QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        if (presetID.match(QString::fromUtf8(file.readAll())).hasMatch())
            files.append(path.mid(root.size()));
    }
    EXPECT_EQ(files, QStringList{QStringLiteral("Models/Export/ExportPresetCatalog.cpp")});
}
