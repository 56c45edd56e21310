#include "Foundation/OutputTemporary.h"

#include "Foundation/OutputsInProgress.h"
#include "Foundation/SaveTemporary.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <climits>
#include <sys/stat.h>

namespace {

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

bool recorded(const QString &output)
{
    return contents(OutputsInProgress::recordPath()).contains(QFile::encodeName(output));
}

} // namespace

// Another program writes an output through its temporary: a hidden name in the
// output's folder, ending in the output's extension (ffmpeg picks the format
// by it), never longer than a file system allows, of the form the sweeps know.
// The output's name shows nothing until the whole file is renamed there.
TEST(OutputTemporary, HiddenBesideTheOutputUntilWholeThenRenamedIntoPlace)
{
    const QString longName = QString(240, u'l') + QStringLiteral(".mov");
    const struct {
        const char *what;
        QString name;
        QString extension; // what the temporary's name ends in
    } cases[] = {
        {"an export", QStringLiteral("cam_091530-1-goal.mp4"), QStringLiteral(".mp4")},
        {"an audio extract", QStringLiteral("片段 1.m4a"), QStringLiteral(".m4a")},
        {"a name like an option", QStringLiteral("-y.mp4"), QStringLiteral(".mp4")},
        {"two extensions", QStringLiteral("a.tar.gz"), QStringLiteral(".gz")},
        {"no extension", QStringLiteral("audio"), QString()},
        {"the longest name", longName, QStringLiteral(".mov")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString output = dir.filePath(c.name);
        {
            OutputTemporary temporary(output);
            ASSERT_EQ(temporary.error(), 0);
            const QFileInfo written(temporary.path());
            EXPECT_TRUE(written.isAbsolute());
            EXPECT_EQ(written.absolutePath(), QFileInfo(output).absolutePath());
            EXPECT_TRUE(written.fileName().startsWith(QLatin1Char('.')));
            EXPECT_TRUE(c.extension.isEmpty() || written.fileName().endsWith(c.extension)) << written.fileName().toStdString();
            EXPECT_LE(QFile::encodeName(written.fileName()).size(), NAME_MAX);
            EXPECT_TRUE(SaveTemporary::isNameOf(written.fileName(), c.name));
            EXPECT_TRUE(recorded(output));

            writeFile(temporary.path(), "the whole file");
            EXPECT_FALSE(QFileInfo::exists(output));
            ASSERT_EQ(temporary.commit(), 0);
        }
        EXPECT_EQ(contents(output), "the whole file");
        EXPECT_EQ(entries(dir.path()), QStringList{c.name});
        EXPECT_FALSE(recorded(output));
    }
}

// An output that is not committed (it failed, or was cancelled) leaves
// nothing, and a file under the output's name stays as it was; one that
// replaces a file keeps that file's permissions.
TEST(OutputTemporary, AnUnfinishedOutputLeavesNothingAndAFinishedOneKeepsThePermissions)
{
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("clip.mp4"));
    writeFile(output, "an earlier export");
    ASSERT_EQ(::chmod(QFile::encodeName(output).constData(), 0640), 0);
    {
        OutputTemporary temporary(output);
        ASSERT_EQ(temporary.error(), 0);
        writeFile(temporary.path(), "half");
    }
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("clip.mp4")});
    EXPECT_EQ(contents(output), "an earlier export");
    EXPECT_FALSE(recorded(output));

    {
        OutputTemporary temporary(output);
        ASSERT_EQ(temporary.error(), 0);
        writeFile(temporary.path(), "the new export");
        ASSERT_EQ(temporary.commit(), 0);
    }
    EXPECT_EQ(contents(output), "the new export");
    struct stat attributes {};
    ASSERT_EQ(::stat(QFile::encodeName(output).constData(), &attributes), 0);
    EXPECT_EQ(attributes.st_mode & 07777, 0640u);

    // A folder that is not there: the system's refusal, and nothing recorded.
    const QString nowhere = dir.filePath(QStringLiteral("gone/clip.mp4"));
    {
        OutputTemporary temporary(nowhere);
        EXPECT_EQ(temporary.error(), ENOENT);
    }
    EXPECT_FALSE(recorded(nowhere));
}
