// The application killed (SIGKILL) in the middle of an export, as a crash, an
// out-of-memory kill or a power cut would stop it: no code of its own runs.
// Its ffmpeg dies with it, nothing lies under the output's name, and the next
// start removes what the killed run left, and nothing else.
#include "Foundation/OutputsInProgress.h"
#include "Foundation/SaveTemporary.h"

#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <iterator>

#include <csignal>

using namespace CutServiceTestSupport;

namespace {

// The fields of /proc/<pid>/stat after the command's name: state, ppid, ...
QList<QByteArray> statFields(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 ? QList<QByteArray>() : text.mid(close + 2).split(' ');
}

QString commandName(const QString &pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
}

// The process ids of the children of `parent` named `name`.
QStringList childrenNamed(qint64 parent, const QString &name)
{
    QStringList found;
    const QByteArray parentId = QByteArray::number(parent);
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const QList<QByteArray> fields = statFields(entry);
        if (fields.size() > 1 && fields.at(1) == parentId && commandName(entry) == name)
            found.append(entry);
    }
    return found;
}

// Gone, or a zombie nobody reaps: running no more either way.
bool ended(const QString &pid)
{
    const QList<QByteArray> fields = statFields(pid);
    return fields.isEmpty() || fields.at(0) == "Z" || fields.at(0) == "X";
}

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
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

} // namespace

#ifdef KADREL_EXPORT_RUN_HELPER
TEST(ExportKilledMidRun, NothingUnderTheOutputsNameItsFFmpegDiesAndTheNextStartRemovesTheLeftover)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString video = copyClip(hdClip(), dir.path(), QStringLiteral("clip.mp4"));
    ASSERT_FALSE(video.isEmpty());
    const QString out = dir.filePath(QStringLiteral("chosen"));
    ASSERT_TRUE(QDir().mkpath(out));
    // What the person keeps in the folder they chose: none of it may go.
    const struct {
        const char *name;
        QByteArray content;
    } kept[] = {
        {"notes.txt", "mine\n"},
        {"cam_091530-older.mp4", "an earlier export\n"},
        // Named like a temporary of another file, and like one of the output without being one.
        {".cam_091530-older.mp4.kadrel-save-Ab12Cd34.mp4", "a person's file\n"},
        {"cam_091531-kept.mp4.kadrel-save-Ab12Cd34.mp4", "a person's file\n"},
        // Exactly the form of a temporary of the output, but a person's copy.
        {".cam_091531-kept.mp4.kadrel-save-MyCopy01.mp4", "a person's copy\n"},
    };
    for (const auto &file : kept)
        writeFile(QDir(out).filePath(QString::fromLatin1(file.name)), file.content);
    const QString output = QDir(out).filePath(QStringLiteral("cam_091531-kept.mp4"));

    QProcess app;
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(KADREL_EXPORT_RUN_HELPER),
              {QStringLiteral("export"), video, QStringLiteral("1"), QStringLiteral("11"), out});
    ASSERT_TRUE(app.waitForStarted(30000));
    // The encode is well under way: ffmpeg has written encoded pictures into a
    // file of that folder, whatever its name.
    QString written;
    const auto writing = [&] {
        for (const QString &name : entries(out)) {
            if (std::none_of(std::begin(kept), std::end(kept), [&](const auto &file) { return name == QLatin1String(file.name); })
                && QFileInfo(QDir(out).filePath(name)).size() > 64 * 1024)
                written = QDir(out).filePath(name);
        }
        return !written.isEmpty();
    };
    QStringList ffmpeg;
    ASSERT_TRUE(AsyncTest::waitUntil([&] {
        ffmpeg = childrenNamed(app.processId(), QStringLiteral("ffmpeg"));
        return app.state() == QProcess::NotRunning || (ffmpeg.size() == 1 && writing());
    }, 120000)) << app.readAll().constData();
    ASSERT_EQ(app.state(), QProcess::Running) << app.readAll().constData();
    ASSERT_EQ(ffmpeg.size(), 1);

    ::kill(pid_t(app.processId()), SIGKILL);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return app.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(app.exitStatus(), QProcess::CrashExit);
    // Its ffmpeg goes with it: the file it wrote stays a part that no player
    // opens (no index), however long the encode had still to run.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return ended(ffmpeg.first()); }, 300000));
    EXPECT_FALSE(probe(written)) << written.toStdString();

    // Nothing under the output's name: the part is in a hidden temporary.
    EXPECT_FALSE(QFileInfo::exists(output));
    QStringList leftovers;
    for (const QString &name : entries(out)) {
        const bool aPersons = std::any_of(std::begin(kept), std::end(kept),
                                       [&](const auto &file) { return name == QLatin1String(file.name); });
        if (!aPersons && SaveTemporary::isNameOf(name, QFileInfo(output).fileName()))
            leftovers.append(name);
    }
    ASSERT_EQ(leftovers.size(), 1) << entries(out).join(u' ').toStdString();
    const QString leftover = QDir(out).filePath(leftovers.first());
    EXPECT_EQ(leftover, written);
    EXPECT_TRUE(leftovers.first().startsWith(QLatin1Char('.')));
    EXPECT_TRUE(leftovers.first().endsWith(QStringLiteral(".mp4")));
    EXPECT_TRUE(contents(OutputsInProgress::recordPath()).contains(QFile::encodeName(output)));

    // The next start removes the leftover, and only it.
    QProcess next;
    next.setProcessChannelMode(QProcess::MergedChannels);
    next.start(QStringLiteral(KADREL_EXPORT_RUN_HELPER), {QStringLiteral("start")});
    ASSERT_TRUE(next.waitForStarted(30000));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return next.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(next.exitCode(), 0) << next.readAll().constData();
    EXPECT_FALSE(QFileInfo::exists(leftover));
    QStringList expected;
    for (const auto &file : kept) {
        expected.append(QString::fromLatin1(file.name));
        EXPECT_EQ(contents(QDir(out).filePath(QString::fromLatin1(file.name))), file.content) << file.name;
    }
    expected.sort();
    EXPECT_EQ(entries(out), expected);
    EXPECT_FALSE(contents(OutputsInProgress::recordPath()).contains(QFile::encodeName(output)));

    // And the export, run again, writes a whole file under its name.
    QProcess again;
    again.setProcessChannelMode(QProcess::MergedChannels);
    again.start(QStringLiteral(KADREL_EXPORT_RUN_HELPER),
                {QStringLiteral("export"), video, QStringLiteral("1"), QStringLiteral("3"), out});
    ASSERT_TRUE(again.waitForStarted(30000));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return again.state() == QProcess::NotRunning; }, 300000));
    const QByteArray said = again.readAll();
    EXPECT_EQ(again.exitCode(), 0) << said.constData();
    EXPECT_TRUE(said.contains("completed " + QFile::encodeName(output))) << said.constData();
    const auto facts = probe(output);
    ASSERT_TRUE(facts);
    EXPECT_NEAR(facts->duration, 2.0, 0.1);
    expected.append(QFileInfo(output).fileName());
    expected.sort();
    EXPECT_EQ(entries(out), expected);
}
#endif
