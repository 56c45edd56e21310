#include "App/AppQuitCoordinator.h"
#include "Stores/KeptEdits.h"
#include "Stores/UnsavedWork.h"
#include "support/CutPointStoreFixture.h"
#include "support/SmallDisk.h"

#include <QProcess>
#include <QScopeGuard>

#include <csignal>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

json readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return json();
    return json::parse(f.readAll().toStdString(), nullptr, false);
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The cut-point store of a video on a disk that fills up, the edits of which
// a termination signal ends the application with; nothing kept before.
class QuitOnSignalKeepsEdits : public CutPointStoreTestBase
{
protected:
    void SetUp() override
    {
        CutPointStoreTestBase::SetUp();
        QFile::remove(KeptEdits::recordPath());
    }
    void TearDown() override
    {
        QFile::remove(KeptEdits::recordPath());
        CutPointStoreTestBase::TearDown();
    }

    // Cut points at 10 s on disk, 20 s and 30 s refused by the full disk.
    void editOnAFullDisk(SmallDisk &disk)
    {
        store = std::make_unique<CutPointStore>(&player, repository);
        store->setSaveDelayTimer(std::make_unique<VirtualSaveDelayTimer>(clock));
        player.path = disk.filePath(QStringLiteral("holiday.mov"));
        touch(player.path);
        addAt(10);
        clock->advance(1000);
        settle();
        ASSERT_EQ(readFile(projectFile())["cutPoints"], json::array({10.0}));
        disk.fill();
        addAt(20);
        addAt(30);
        clock->advance(1000);
        settle();
        ASSERT_EQ(store->unsavedEdits().size(), 1);
    }

    // The signal arrives: the application's quit, with the store's edits, ends.
    void quitOnSignal()
    {
        UnsavedWork unsaved;
        unsaved.attach({store.get()});
        AppQuitCoordinator coordinator;
        int ended = 0;
        AppQuitCoordinator::Hooks hooks;
        hooks.replyTerminate = [&] { ++ended; };
        hooks.requestTerminate = [&] { ++ended; };
        coordinator.setHooks(std::move(hooks));
        coordinator.attachUnsaved(&unsaved);
        coordinator.quitOnSignal();
        EXPECT_EQ(ended, 1);
        EXPECT_TRUE(store->unsavedEdits().isEmpty());
        store.reset(); // the application's end writes nothing more
    }
};

} // namespace

// A logout on a full disk: the cut points the disk refuses are kept in the
// application's folder, and the next start finds them and restores them into
// their project once there is room (not while the disk is still full: they
// stay kept then).
TEST_F(QuitOnSignalKeepsEdits, EditsAFullDiskRefusesAreKeptAndTheNextStartRestoresThem)
{
    SmallDisk disk("256k");
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    editOnAFullDisk(disk);
    const QString file = projectFile();
    quitOnSignal();
    EXPECT_EQ(readFile(file)["cutPoints"], json::array({10.0}));

    // The next start.
    QList<KeptEdits::Entry> kept = KeptEdits::entries();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].kind, UnsavedEdits::Kind::project);
    EXPECT_EQ(kept[0].path, file);
    EXPECT_FALSE(kept[0].reason.isEmpty());
    EXPECT_FALSE(kept[0].isOvertaken());
    EXPECT_TRUE(KeptEdits::restore(kept[0]).has_value()) << "the disk is still full";
    EXPECT_EQ(KeptEdits::entries().size(), 1);
    EXPECT_EQ(readFile(file)["cutPoints"], json::array({10.0}));

    disk.free();
    EXPECT_EQ(KeptEdits::restore(kept[0]), std::nullopt);
    EXPECT_EQ(readFile(file)["cutPoints"], json::array({10.0, 20.0, 30.0}));
    EXPECT_TRUE(KeptEdits::entries().isEmpty());
    EXPECT_FALSE(QFile::exists(KeptEdits::recordPath()));
    // And the store reads them as its own.
    store = std::make_unique<CutPointStore>(&player, repository);
    AsyncTest::run(store->loadProject());
    EXPECT_EQ(store->cutPoints(), (QList<double>{10, 20, 30}));
}

// A project saved again after the edits were kept (room made, the video
// edited elsewhere) is never replaced unseen: the entry says so, a discard
// leaves it as it is, and a restore sets it aside beside itself first.
TEST_F(QuitOnSignalKeepsEdits, AProjectSavedSinceIsNeverLostToKeptEdits)
{
    for (const bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "restored" : "discarded");
        SmallDisk disk("256k");
        if (!disk.mounted())
            GTEST_SKIP() << "no tmpfs can be mounted here";
        editOnAFullDisk(disk);
        const QString file = projectFile();
        quitOnSignal();
        disk.free();
        const json newer = {{"cutPoints", json::array({50.0})}, {"segments", json::array()}};
        JsonFileWriter::write(file, newer);
        const QByteArray newerBytes = bytesOf(file);

        const QList<KeptEdits::Entry> kept = KeptEdits::entries();
        ASSERT_EQ(kept.size(), 1);
        EXPECT_TRUE(kept[0].isOvertaken());
        if (!restore) {
            KeptEdits::forget(kept[0]);
            EXPECT_TRUE(KeptEdits::entries().isEmpty());
            EXPECT_EQ(bytesOf(file), newerBytes);
            continue;
        }
        EXPECT_EQ(KeptEdits::restore(kept[0]), std::nullopt);
        EXPECT_EQ(readFile(file)["cutPoints"], json::array({10.0, 20.0, 30.0}));
        const QStringList aside = QFileInfo(file).dir().entryList({QStringLiteral("project.json.replaced-*")},
                                                                   QDir::Files | QDir::Hidden);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(bytesOf(QFileInfo(file).dir().filePath(aside[0])), newerBytes);
    }
}

#ifdef KADREL_QUIT_SIGNAL_HELPER
// The real signal, to a process of its own: a SIGTERM while edits are pending
// on a full disk ends the process (nothing left up for the SIGKILL that
// follows a logout), with the edits kept where the next start finds them.
TEST_F(QuitOnSignalKeepsEdits, ASigtermWithEditsPendingOnAFullDiskEndsTheProcessAndKeepsThem)
{
    SmallDisk disk("256k");
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const QString video = disk.filePath(QStringLiteral("holiday.mov"));
    touch(video);
    disk.fill();
    QProcess app;
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QStringLiteral(KADREL_QUIT_SIGNAL_HELPER), {video});
    ASSERT_TRUE(app.waitForStarted(30000));
    const auto stop = qScopeGuard([&] {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(30000);
        }
    });
    QByteArray said;
    while (!said.contains("pending\n") && app.state() == QProcess::Running && app.waitForReadyRead(60000))
        said += app.readAllStandardOutput();
    ASSERT_TRUE(said.contains("pending\n")) << said.toStdString();

    ::kill(app.processId(), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(60000)) << "still up after SIGTERM";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE((said + app.readAllStandardOutput()).contains("ended\n"));

    const QList<KeptEdits::Entry> kept = KeptEdits::entries();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].path, ProjectRepository::projectFilePath(video));
    EXPECT_EQ(json::parse(kept[0].bytes.toStdString())["cutPoints"], json::array({10.0, 20.0}));
    disk.free();
    EXPECT_EQ(KeptEdits::restore(kept[0]), std::nullopt);
    EXPECT_EQ(readFile(ProjectRepository::projectFilePath(video))["cutPoints"], json::array({10.0, 20.0}));
}
#endif
