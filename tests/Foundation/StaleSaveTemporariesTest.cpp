#include "Foundation/StaleSaveTemporaries.h"

#include "Models/Segment/ProjectData.h"
#include "Models/Subtitle/SubtitleDocument.h"
#include "Planning/UserPresetTransfer.h"
#include "Services/ProjectRepository.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Services/Subtitle/SubtitleExporter.h"
#include "Services/Video/MetadataService.h"
#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

std::string contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Made an hour ago: whatever the sweep counts as old.
void age(const QString &path)
{
    const struct timeval hourAgo{::time(nullptr) - 3600, 0};
    const struct timeval times[2] = {hourAgo, hourAgo};
    ASSERT_EQ(::lutimes(QFile::encodeName(path).constData(), times), 0) << path.toStdString();
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

ProjectData sampleProject(const QString &videoPath)
{
    return ProjectData(videoPath, std::nullopt, QStringLiteral("Clip"), {10}, {SegmentProperties(0), SegmentProperties(1)},
                       {}, QDateTime(QDate(2025, 3, 1), QTime(8, 15, 30), Qt::UTC));
}

} // namespace

// Beside a file the application writes, a person keeps copies under names of
// their own, and links to it. No save removes any of them, neither in a
// video's data folder nor in a folder the person chose for an export; only a
// leftover of the application's own writer, in its own folder, goes.
TEST(StaleSaveTemporaries, SavesNeverRemoveWhatAPersonMade)
{
    enum class Kind { file, hardLink, folder, symbolicLink };
    const struct {
        const char *name; // %1: the file's name
        Kind kind;
    } made[] = {
        {"%1.backUp", Kind::file},
        {"%1.myCopy", Kind::file},
        {"%1.OldVer", Kind::file},
        {"%1.zhHans", Kind::file},
        {"myCopy", Kind::file},
        {"OldVer", Kind::file},
        {"zhHans", Kind::file},
        {"%1.bak", Kind::file},
        {"%1~", Kind::file},
        // The form of the temporaries older versions wrote; a person can make it as well.
        {"%1.AZSNNe", Kind::file},
        {"%1.uxYtSH", Kind::file},
        {".%1.AZSNNe", Kind::file},
        {"%1.QwErTy", Kind::hardLink},
        {"%1.ZxCvBn", Kind::folder},
        {"%1.PoIuYt", Kind::symbolicLink},
        // Near the form of the present writer's temporaries, but not it.
        {".%1.kadrel-save-Ab12Cd3", Kind::file},
        {".%1.kadrel-save-Ab12Cd345", Kind::file},
        {".%1.kadrel-save-Ab12-d34", Kind::file},
        {"%1.kadrel-save-Ab12Cd34", Kind::file},
        {".other.json.kadrel-save-Ab12Cd34", Kind::file},
        // Exactly that form, but a link to the file, a folder or a link elsewhere.
        {".%1.kadrel-save-Hl4nk0Aa", Kind::hardLink},
        {".%1.kadrel-save-F0lder0A", Kind::folder},
        {".%1.kadrel-save-L1nk0Aaa", Kind::symbolicLink},
    };
    // What a save of this application left when it was killed halfway.
    const char *const leftover = ".%1.kadrel-save-Ab12Cd34";

    const QString video = QStringLiteral("/videos/clip.mp4");
    SubtitleDocument document;
    document.language = QStringLiteral("en");
    const struct {
        const char *name;
        bool ownFolder;
        std::function<QString(const QString &)> target; // the file in a fresh folder
        std::function<void(const QString &)> save;
    } saves[] = {
        {"project file", true,
         [](const QString &dir) { return ProjectRepository::projectFilePath(dir + QStringLiteral("/clip.mp4")); },
         [](const QString &dir) {
             const QString clip = dir + QStringLiteral("/clip.mp4");
             ProjectRepository::writeProjectFile(sampleProject(clip), clip);
         }},
        {"subtitle document", true,
         [](const QString &dir) { return SubtitleDocumentRepository::subtitlePath(dir + QStringLiteral("/clip.mp4")); },
         [&](const QString &dir) { SubtitleDocumentRepository().save(document, dir + QStringLiteral("/clip.mp4")); }},
        {"subtitle export", false, [](const QString &dir) { return dir + QStringLiteral("/chosen/clip.srt"); },
         [&](const QString &dir) {
             SubtitleExporter::exportDocument(document, SubtitleExportFormat::srt, dir + QStringLiteral("/chosen/clip.srt"));
         }},
        {"preset export", false, [](const QString &dir) { return dir + QStringLiteral("/chosen/presets.json"); },
         [](const QString &dir) { UserPresetTransfer::write({}, dir + QStringLiteral("/chosen/presets.json")); }},
        {"metadata export", false,
         [&](const QString &dir) {
             return MetadataService::sidecarPath(video, dir + QStringLiteral("/chosen"), QStringLiteral("-format.json"));
         },
         [&](const QString &dir) { MetadataService::writeStreamMetadata(video, dir + QStringLiteral("/chosen"), "{}\n"); }},
    };

    for (const auto &save : saves) {
        SCOPED_TRACE(save.name);
        QTemporaryDir dir;
        const QString target = save.target(dir.path());
        const QFileInfo targetInfo(target);
        const QString folder = targetInfo.absolutePath();
        const QString fileName = targetInfo.fileName();
        ASSERT_TRUE(QDir().mkpath(folder));
        writeFile(target, "the file as it was\n");
        const QString outside = dir.filePath(QStringLiteral("outside.txt"));
        writeFile(outside, "keep\n");
        const auto pathOf = [&](const char *name) {
            return QDir(folder).filePath(QString::fromLatin1(name).replace(QStringLiteral("%1"), fileName));
        };
        for (const auto &entry : made) {
            const QString path = pathOf(entry.name);
            switch (entry.kind) {
            case Kind::file: writeFile(path, "a person's copy\n"); break;
            case Kind::hardLink:
                ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
                break;
            case Kind::folder: ASSERT_TRUE(QDir().mkdir(path)); break;
            case Kind::symbolicLink: ASSERT_TRUE(QFile::link(outside, path)); break;
            }
            age(path);
        }
        writeFile(pathOf(leftover), "{\n  \"cu");
        age(pathOf(leftover));

        save.save(dir.path());

        for (const auto &entry : made) {
            const QFileInfo info(pathOf(entry.name));
            EXPECT_TRUE(info.exists() || info.isSymLink()) << entry.name;
            if (entry.kind == Kind::file) {
                EXPECT_EQ(contents(info.filePath()), "a person's copy\n") << entry.name;
            }
            if (entry.kind == Kind::hardLink) {
                EXPECT_EQ(contents(info.filePath()), "the file as it was\n") << entry.name;
            }
        }
        EXPECT_EQ(QFileInfo::exists(pathOf(leftover)), !save.ownFolder);
        EXPECT_EQ(contents(outside), "keep\n");
        EXPECT_NE(contents(target), "the file as it was\n");
        // Nothing of the save's own stays behind.
        EXPECT_EQ(entries(folder).size(), qsizetype(std::size(made)) + 1 + (save.ownFolder ? 0 : 1)) << entries(folder).join(u' ').toStdString();
    }
}

#if defined(KADREL_SAVE_HELPER) && defined(KADREL_NO_TMPFILE_SHIM)
// On a file system without unnamed temporary files the save writes a named
// one. Another instance saving the same file, or this process's own sweep,
// while that save is under way leaves its temporary alone, and the save ends
// with its content in place.
TEST(StaleSaveTemporaries, ALiveTemporaryOfAnotherInstanceOutlivesEverySweep)
{
    enum class Sweeper { thisProcess, anotherInstance };
    for (const Sweeper sweeper : {Sweeper::thisProcess, Sweeper::anotherInstance}) {
        SCOPED_TRACE(sweeper == Sweeper::thisProcess ? "this process" : "another instance");
        QTemporaryDir dir;
        const QString video = dir.filePath(QStringLiteral("clip.mp4"));
        const QString path = ProjectRepository::projectFilePath(video);
        const QString folder = ProjectRepository::dataDirectory(video);
        ASSERT_TRUE(QDir().mkpath(folder));
        writeFile(path, "before\n");

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KADREL_NO_TMPFILE_SHIM));
        // A sanitized build's runtime may not come first then; it works all the same.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0"));
        QProcess first;
        QProcessEnvironment holding = environment;
        holding.insert(QStringLiteral("KADREL_HOLD_AT_FSYNC"), QStringLiteral("1"));
        first.setProcessEnvironment(holding);
        first.start(QStringLiteral(KADREL_SAVE_HELPER), {path, QStringLiteral("the first instance's save\n")});
        ASSERT_TRUE(AsyncTest::waitUntil([&] {
            return first.state() == QProcess::NotRunning || first.peek(64).contains("held");
        }, 60000));
        ASSERT_EQ(first.state(), QProcess::Running) << first.readAllStandardError().constData();
        first.readAllStandardOutput();

        // Its temporary has a name: there was no unnamed one to be had.
        QStringList temporaries = entries(folder);
        temporaries.removeAll(QStringLiteral("project.json"));
        ASSERT_EQ(temporaries.size(), 1) << entries(folder).join(u' ').toStdString();
        const QString temporary = QDir(folder).filePath(temporaries.first());
        // However old it looks (a slow disk, a save begun long ago), it is in use.
        age(temporary);

        if (sweeper == Sweeper::thisProcess) {
            StaleSaveTemporaries::removeOnce(path);
        } else {
            QProcess second;
            second.setProcessEnvironment(environment);
            second.start(QStringLiteral(KADREL_SAVE_HELPER), {path, QStringLiteral("the second instance's save\n")});
            ASSERT_TRUE(AsyncTest::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 60000));
            EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
            EXPECT_EQ(contents(path), "the second instance's save\n");
        }
        EXPECT_TRUE(QFileInfo::exists(temporary));

        first.write("go\n");
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return first.state() == QProcess::NotRunning; }, 60000));
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().constData();
        EXPECT_EQ(contents(path), "the first instance's save\n");
        EXPECT_EQ(entries(folder), QStringList{QStringLiteral("project.json")});
    }
}
#endif
