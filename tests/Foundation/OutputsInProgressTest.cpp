#include "Foundation/OutputsInProgress.h"

#include "Foundation/OutputTemporary.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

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
    for (const QJsonValue &output : list)
        outputs.append(output.toString());
    return outputs;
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

// A start after a killed export: beside the outputs it was writing, in the
// folder a person chose, the leftovers of the exact form of their temporaries
// go. What the person keeps there stays whatever its name: files near that
// form, files of the form that are links, folders or second names, the
// temporaries of outputs that were never recorded; so does a recorded path
// that names a person's own file, and a temporary a writer still holds.
TEST_F(OutputsInProgressTest, TheStartRemovesOnlyTheLeftoversOfRecordedOutputs)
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
        // The form of a temporary of another output, one never recorded.
        {".other.mp4.kadrel-save-Ab12Cd34.mp4", Kind::file},
        // Exactly the form, but not a leftover of ours.
        {".%1.kadrel-save-Hl4nk0Aa.mp4", Kind::hardLink},
        {".%1.kadrel-save-F0lder0A.mp4", Kind::folder},
        {".%1.kadrel-save-L1nk0Aaa.mp4", Kind::symbolicLink},
    };
    // What a killed run left: the temporaries of both forms.
    const char *const leftovers[] = {".%1.kadrel-save-Ab12Cd34.mp4", ".%1.kadrel-save-Zz98Yx76"};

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
    for (const char *leftover : leftovers)
        writeFile(pathOf(leftover), "part of an encode");

    // Being written by this process while the start looks: its temporary is held.
    OutputTemporary live(QDir(chosen).filePath(QStringLiteral("live.mp4")));
    ASSERT_EQ(live.error(), 0);
    writeFile(live.path(), "being written");

    const QString gone = m_dir.filePath(QStringLiteral("unplugged/cam.mp4"));
    OutputsInProgress::add(output);
    OutputsInProgress::add(pathOf("notes.txt"));
    OutputsInProgress::add(QStringLiteral("relative/cam.mp4"));
    OutputsInProgress::add(gone);
    ASSERT_EQ(recordedOutputs().size(), 5);

    OutputsInProgress::removeLeftovers();

    for (const char *leftover : leftovers)
        EXPECT_FALSE(QFileInfo::exists(pathOf(leftover))) << leftover;
    for (const auto &entry : kept) {
        const QFileInfo info(pathOf(entry.name));
        EXPECT_TRUE(info.exists() || info.isSymLink()) << entry.name;
        if (entry.kind == Kind::file)
            EXPECT_EQ(contents(info.filePath()), "a person's file\n") << entry.name;
    }
    EXPECT_EQ(contents(elsewhere), "keep\n");
    EXPECT_EQ(contents(live.path()), "being written");
    // Only the output still being written stays recorded.
    EXPECT_EQ(recordedOutputs(), QStringList{QDir(chosen).filePath(QStringLiteral("live.mp4"))});

    ASSERT_EQ(live.commit(), 0);
    EXPECT_EQ(contents(QDir(chosen).filePath(QStringLiteral("live.mp4"))), "being written");
}

// A record that cannot be read holds nothing: the start removes nothing on
// its word, and the next output replaces it.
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
    OutputsInProgress::add(output);
    EXPECT_EQ(recordedOutputs(), QStringList{output});
    OutputsInProgress::removeLeftovers();
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_EQ(recordedOutputs(), QStringList());
}
