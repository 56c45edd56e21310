#include "Foundation/OutputsInProgress.h"

#include "Foundation/OutputTemporary.h"
#include "support/ReadOnlyDisk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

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

// The outputs the record holds, in its order.
QStringList recordedOutputs()
{
    QStringList outputs;
    const QJsonArray list =
        QJsonDocument::fromJson(contents(OutputsInProgress::recordPath())).object().value(QStringLiteral("outputs")).toArray();
    for (const QJsonValue &entry : list)
        outputs.append(entry.isObject() ? entry.toObject().value(QStringLiteral("output")).toString() : entry.toString());
    return outputs;
}

// What a run that was killed while writing `output` through the temporary
// `temporary` leaves: the file it made there, and the record's entry for it.
void leftByAKilledRun(const QString &output, const QString &temporary, const QByteArray &bytes)
{
    writeFile(temporary, bytes);
    struct stat made {};
    ASSERT_EQ(::lstat(QFile::encodeName(temporary).constData(), &made), 0);
    OutputsInProgress::add({output, temporary, made.st_dev, made.st_ino});
}

// Each test begins with nothing recorded.
class OutputsInProgressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile::remove(OutputsInProgress::recordPath());
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override { QFile::remove(OutputsInProgress::recordPath()); }

    QTemporaryDir m_dir;
};

} // namespace

// A start after a killed export: the temporaries it had made, in the folder a
// person chose, go; they are known by their exact names and by the files made
// there. What the person keeps there stays whatever its name: files near the
// form of a temporary and files of exactly that form (a copy the person named
// so, one of another output, one of a recorded output that the run never
// made), a recorded name that now holds another file or a second name, links
// and folders; so does a temporary a writer still holds.
TEST_F(OutputsInProgressTest, TheStartRemovesOnlyTheTemporariesTheApplicationMade)
{
    enum class Kind { file, hardLink, folder, symbolicLink };
    const struct {
        const char *name; // %1: the output's name
        Kind kind;
    } kept[] = {
        {"%1", Kind::file}, // an earlier export of the same name
        {"%1.bak", Kind::file},
        {"notes.txt", Kind::file},
        {".%1.kadrel-save-Ab12Cd3.mp4", Kind::file},
        {".%1.kadrel-save-Ab12Cd345.mp4", Kind::file},
        {".%1.kadrel-save-Ab12-d34.mp4", Kind::file},
        {".%1.kadrel-save-Ab12Cd34mp4", Kind::file},
        {".%1.kadrel-save-Ab12Cd34.mov", Kind::file},
        {".%1.kadrel-save-Ab12Cd34.mp4.bak", Kind::file},
        {".%1.kadrel-save-Ab12Cd34.MP4", Kind::file},
        {"%1.kadrel-save-Ab12Cd34.mp4", Kind::file},
        {"%1.kadrel-save-Ab12Cd34", Kind::file},
        {".%1.kadrel-save-Ab12Cd34.mp4~", Kind::file},
        // Exactly the form of a temporary of the recorded output, never made by it.
        {".%1.kadrel-save-MyCopy01.mp4", Kind::file},
        {".%1.kadrel-save-Ab12Cd34.mp4", Kind::file},
        {".%1.kadrel-save-Zz98Yx76", Kind::file},
        // The form of a temporary of another output, one never recorded.
        {".other.mp4.kadrel-save-Ab12Cd34.mp4", Kind::file},
        // Exactly the form, but not a file at all.
        {".%1.kadrel-save-Hl4nk0Aa.mp4", Kind::hardLink},
        {".%1.kadrel-save-F0lder0A.mp4", Kind::folder},
        {".%1.kadrel-save-L1nk0Aaa.mp4", Kind::symbolicLink},
    };

    const QString chosen = m_dir.filePath(QStringLiteral("chosen"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    const QString output = QDir(chosen).filePath(QStringLiteral("cam_091530-1.mp4"));
    const auto pathOf = [&](const char *name) {
        return QDir(chosen).filePath(QString::fromLatin1(name).replace(QStringLiteral("%1"), QFileInfo(output).fileName()));
    };
    const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere.txt"));
    writeFile(elsewhere, "keep\n");
    for (const auto &entry : kept) {
        const QString path = pathOf(entry.name);
        switch (entry.kind) {
        case Kind::file: writeFile(path, "a person's file\n"); break;
        case Kind::hardLink:
            ASSERT_EQ(::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()), 0);
            break;
        case Kind::folder: ASSERT_TRUE(QDir().mkdir(path)); break;
        case Kind::symbolicLink: ASSERT_TRUE(QFile::link(elsewhere, path)); break;
        }
    }

    // What a killed run made: a temporary of each form, one in another folder.
    const QString other = m_dir.filePath(QStringLiteral("other/cam_091530-2.mp4"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(other).absolutePath()));
    const QStringList leftovers{pathOf(".%1.kadrel-save-Kx93Lm20.mp4"), pathOf(".%1.kadrel-save-Qw12Er34"),
                                m_dir.filePath(QStringLiteral("other/.cam_091530-2.mp4.kadrel-save-Ty56Ui78.mp4"))};
    leftByAKilledRun(output, leftovers.at(0), "part of an encode");
    leftByAKilledRun(output, leftovers.at(1), "part of an encode");
    leftByAKilledRun(other, leftovers.at(2), "part of an encode");
    // Recorded names the run made, holding what a person put there since:
    // their own file moved over it, and a second name they gave it.
    const QString replaced = pathOf(".%1.kadrel-save-Rp00Lc3d.mp4");
    leftByAKilledRun(output, replaced, "part of an encode");
    writeFile(pathOf("mine.mp4"), "a person's file\n");
    ASSERT_EQ(::rename(QFile::encodeName(pathOf("mine.mp4")).constData(), QFile::encodeName(replaced).constData()), 0);
    const QString linked = pathOf(".%1.kadrel-save-Lk00Ed2d.mp4");
    leftByAKilledRun(output, linked, "a person's file\n");
    ASSERT_EQ(::link(QFile::encodeName(linked).constData(), QFile::encodeName(pathOf("kept-copy.mp4")).constData()), 0);
    // A recorded temporary whose folder is gone (a disk unplugged).
    OutputsInProgress::add({m_dir.filePath(QStringLiteral("unplugged/cam.mp4")),
                            m_dir.filePath(QStringLiteral("unplugged/.cam.mp4.kadrel-save-Ab12Cd34.mp4")), 1, 1});

    // Being written by this process while the start looks: its temporary is held.
    OutputTemporary live(QDir(chosen).filePath(QStringLiteral("live.mp4")));
    ASSERT_EQ(live.error(), 0);
    writeFile(live.path(), "being written");
    ASSERT_EQ(recordedOutputs().size(), 7);

    OutputsInProgress::removeLeftovers();

    for (const QString &leftover : leftovers)
        EXPECT_FALSE(QFileInfo::exists(leftover)) << leftover.toStdString();
    for (const auto &entry : kept) {
        const QFileInfo info(pathOf(entry.name));
        EXPECT_TRUE(info.exists() || info.isSymLink()) << entry.name;
        if (entry.kind == Kind::file) {
            EXPECT_EQ(contents(info.filePath()), "a person's file\n") << entry.name;
        }
    }
    EXPECT_EQ(contents(replaced), "a person's file\n");
    EXPECT_EQ(contents(linked), "a person's file\n");
    EXPECT_EQ(contents(elsewhere), "keep\n");
    EXPECT_EQ(contents(live.path()), "being written");
    // Only the output still being written stays recorded.
    EXPECT_EQ(recordedOutputs(), QStringList{QDir(chosen).filePath(QStringLiteral("live.mp4"))});

    ASSERT_EQ(live.commit(), 0);
    EXPECT_EQ(contents(QDir(chosen).filePath(QStringLiteral("live.mp4"))), "being written");
}

// A record an older version left names only the outputs it was writing. Which
// files beside them it made cannot be told from those a person named like
// them, so the start removes nothing on its word and forgets it.
TEST_F(OutputsInProgressTest, AnOlderRecordOfOutputsAloneRemovesNothing)
{
    const QString videos = m_dir.filePath(QStringLiteral("videos"));
    const QString docs = m_dir.filePath(QStringLiteral("docs"));
    ASSERT_TRUE(QDir().mkpath(videos));
    ASSERT_TRUE(QDir().mkpath(docs));
    const QStringList named{QDir(videos).filePath(QStringLiteral(".holiday.mp4.kadrel-save-MyCopy01.mp4")),
                            QDir(videos).filePath(QStringLiteral(".holiday.mp4.kadrel-save-Ab12Cd34.mp4")),
                            QDir(docs).filePath(QStringLiteral(".report.txt.kadrel-save-Draft001.txt")),
                            QDir(docs).filePath(QStringLiteral(".report.txt.kadrel-save-Draft002"))};
    for (const QString &path : named)
        writeFile(path, "a person's file\n");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(OutputsInProgress::recordPath()).absolutePath()));
    writeFile(OutputsInProgress::recordPath(),
              "{\"outputs\": [\"" + QFile::encodeName(QDir(videos).filePath(QStringLiteral("holiday.mp4"))) + "\", \""
                  + QFile::encodeName(QDir(docs).filePath(QStringLiteral("report.txt"))) + "\", 7, {\"output\": \"x\"}]}");

    OutputsInProgress::removeLeftovers();

    for (const QString &path : named)
        EXPECT_EQ(contents(path), "a person's file\n") << path.toStdString();
    EXPECT_EQ(recordedOutputs(), QStringList());
    // What the application writes next is recorded in full, and removed in turn.
    const QString leftover = QDir(videos).filePath(QStringLiteral(".holiday.mp4.kadrel-save-Kx93Lm20.mp4"));
    leftByAKilledRun(QDir(videos).filePath(QStringLiteral("holiday.mp4")), leftover, "part of an encode");
    OutputsInProgress::removeLeftovers();
    EXPECT_FALSE(QFileInfo::exists(leftover));
    for (const QString &path : named)
        EXPECT_EQ(contents(path), "a person's file\n") << path.toStdString();
}

// A record that cannot be read holds nothing: the start removes nothing on
// its word, and the next output's entry replaces it.
TEST_F(OutputsInProgressTest, AnUnreadableRecordIsReplaced)
{
    const QString output = m_dir.filePath(QStringLiteral("cam.mp4"));
    const QString leftover = m_dir.filePath(QStringLiteral(".cam.mp4.kadrel-save-Ab12Cd34.mp4"));
    writeFile(leftover, "part of an encode");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(OutputsInProgress::recordPath()).absolutePath()));
    for (const QByteArray &garbage : {QByteArray("{\"outputs\": [\"") + QFile::encodeName(output),
                                      QByteArray("[\"") + QFile::encodeName(output) + "\"]",
                                      QByteArray("{\"outputs\": \"") + QFile::encodeName(output) + "\"}"}) {
        SCOPED_TRACE(garbage.toStdString());
        writeFile(OutputsInProgress::recordPath(), garbage);
        OutputsInProgress::removeLeftovers();
        EXPECT_TRUE(QFileInfo::exists(leftover));
    }
    // The person's file of that form stays; what the next run makes is recorded.
    const QString made = m_dir.filePath(QStringLiteral(".cam.mp4.kadrel-save-Kx93Lm20.mp4"));
    leftByAKilledRun(output, made, "part of an encode");
    EXPECT_EQ(recordedOutputs(), QStringList{output});
    OutputsInProgress::removeLeftovers();
    EXPECT_FALSE(QFileInfo::exists(made));
    EXPECT_TRUE(QFileInfo::exists(leftover));
    EXPECT_EQ(recordedOutputs(), QStringList());
}

// The record is rewritten in its own file, not replaced by a rename (which
// would make each output wait for the disk): it stays one whole document at
// every change, growing and shrinking, with nothing of a longer one left
// after it. A record that ends in the spaces a kill between the write and the
// cut leaves is read.
TEST_F(OutputsInProgressTest, TheRecordIsRewrittenWholeInItsOwnFile)
{
    QStringList outputs;
    QStringList temporaries;
    for (int i = 0; i < 3; ++i) {
        outputs.append(m_dir.filePath(QStringLiteral("cam-%1-with-a-long-name-to-make-the-record-longer.mp4").arg(i)));
        temporaries.append(m_dir.filePath(QStringLiteral(".cam-%1.mp4.kadrel-save-Ab12Cd3%1.mp4").arg(i)));
        leftByAKilledRun(outputs.last(), temporaries.last(), "part of an encode");
        EXPECT_EQ(recordedOutputs(), outputs);
    }
    const QByteArray record = QFile::encodeName(OutputsInProgress::recordPath());
    struct stat first {};
    ASSERT_EQ(::lstat(record.constData(), &first), 0);
    while (!outputs.isEmpty()) {
        // Gone (renamed into place or removed), then forgotten, as a writer does.
        const QString temporary = temporaries.takeFirst();
        ASSERT_TRUE(QFile::remove(temporary));
        OutputsInProgress::remove(temporary);
        outputs.removeFirst();
        EXPECT_EQ(recordedOutputs(), outputs);
        EXPECT_TRUE(contents(OutputsInProgress::recordPath()).endsWith("}\n"));
        struct stat now {};
        ASSERT_EQ(::lstat(record.constData(), &now), 0);
        EXPECT_EQ(now.st_ino, first.st_ino);
    }

    const QString output = m_dir.filePath(QStringLiteral("clip.mp4"));
    const QString leftover = m_dir.filePath(QStringLiteral(".clip.mp4.kadrel-save-Kx93Lm20.mp4"));
    leftByAKilledRun(output, leftover, "part of an encode");
    writeFile(OutputsInProgress::recordPath(), contents(OutputsInProgress::recordPath()) + QByteArray(300, ' '));
    OutputsInProgress::removeLeftovers();
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_EQ(recordedOutputs(), QStringList());
}

// An output folder that turns read-only while an output is written there
// keeps the hidden temporary: its entry stays recorded for as long as the file
// is there, through the end of the output and through starts that cannot
// remove it yet, and goes with the file once the folder can be written again.
TEST_F(OutputsInProgressTest, AnEntryStaysWhileItsTemporaryCannotBeRemoved)
{
    const QString folder = m_dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString output = QDir(folder).filePath(QStringLiteral("clip.mp4"));
    auto writing = std::make_unique<OutputTemporary>(output);
    ASSERT_EQ(writing->error(), 0);
    const QString temporary = writing->path();
    ASSERT_EQ(recordedOutputs(), QStringList{output});

    ReadOnlyFolder readOnly(folder);
    if (!readOnly.readOnly())
        GTEST_SKIP() << "cannot mount a folder read-only here (" << std::strerror(errno) << ")";
    writing.reset(); // the output failed: its temporary cannot be removed
    ASSERT_TRUE(QFileInfo::exists(temporary));
    EXPECT_EQ(recordedOutputs(), QStringList{output});
    OutputsInProgress::removeLeftovers();
    EXPECT_TRUE(QFileInfo::exists(temporary));
    EXPECT_EQ(recordedOutputs(), QStringList{output});

    readOnly.writableAgain();
    OutputsInProgress::removeLeftovers();
    EXPECT_FALSE(QFileInfo::exists(temporary));
    EXPECT_EQ(recordedOutputs(), QStringList());
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}
