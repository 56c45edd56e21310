#include "Stores/Export/ExportStoreFixture.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Progress.h"
#include "Localization/L10nPlatformKeys.h"
#include "Localization/LocalizationStore.h"
#include "Services/ProjectRepository.h"
#include "support/MediaCheck.h"

#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>

using namespace ExportStoreTesting;

// --- Interrupted runs -------------------------------------------------------------

TEST_F(ExportStoreTest, CancelMidRunStopsFFmpegAndLeavesNoFileNorError)
{
    useTools(endlessFFmpeg());
    cutAt({3});
    cuts->setSegmentExportSettings(0, custom([](SegmentExportSettings &) {}));
    exports->beginSegmentExport(0);
    exports->beginPreflight(options(QStringLiteral("out")));
    ASSERT_TRUE(waitRunning());
    const QStringList partial = filesBelow(m_dir.filePath(QStringLiteral("out")));
    ASSERT_EQ(partial.size(), 1); // the output being written

    exports->cancelExport();
    EXPECT_FALSE(exports->isExporting());
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return allGone(pidsPath()); }, 10000));
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return filesBelow(m_dir.filePath(QStringLiteral("out"))).isEmpty(); },
                                     10000));
    EXPECT_FALSE(exports->errorMessage());
    EXPECT_FALSE(exports->completionReceipt());
    EXPECT_FALSE(exports->completionMessage());
    EXPECT_FALSE(cuts->segments()[0].videoExported);
}

TEST_F(ExportStoreTest, TheEndOfACancelledRunLeavesTheNextRunAlone)
{
    useTools(endlessFFmpeg(true)); // the first run's ffmpeg dies only after the SIGKILL
    cutAt({3});
    cuts->setSegmentExportSettings(0, custom([](SegmentExportSettings &) {}));
    exports->beginSegmentExport(0);
    exports->beginPreflight(options(QStringLiteral("out")));
    ASSERT_TRUE(waitRunning());
    exports->cancelExport();
    exports->generateProxy();
    ASSERT_TRUE(exports->isExporting());
    ASSERT_TRUE(store->isGeneratingProxy());
    // The cancelled run has ended once its output is gone.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return filesBelow(m_dir.filePath(QStringLiteral("out"))).isEmpty(); },
                                     runBound));
    EXPECT_TRUE(exports->isExporting());
    EXPECT_TRUE(store->isGeneratingProxy());
    EXPECT_FALSE(exports->errorMessage());
    exports->cancelExport();
    EXPECT_FALSE(store->isGeneratingProxy());
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return allGone(pidsPath()); }, runBound));
}

TEST_F(ExportStoreTest, FFmpegKilledFromOutsideIsAFailureNotACompletion)
{
    useTools(endlessFFmpeg());
    cutAt({3});
    cuts->setSegmentExportSettings(0, custom([](SegmentExportSettings &) {}));
    exports->beginSegmentExport(0);
    exports->beginPreflight(options(QStringLiteral("out")));
    ASSERT_TRUE(waitRunning());
    const QStringList pids = QString::fromUtf8(readAll(pidsPath())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(pids.isEmpty());
    ASSERT_EQ(::kill(pid_t(pids.first().toInt()), SIGKILL), 0);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(exports->errorMessage());
    EXPECT_FALSE(exports->completionReceipt());
    EXPECT_FALSE(exports->completionMessage());
    EXPECT_FALSE(cuts->segments()[0].videoExported);
}

TEST_F(ExportStoreTest, AFullDiskEndsTheRunAndTheErrorNamesTheIncompleteOutput)
{
    const auto language = LocalizationStore::shared().selection();
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    const auto restore = qScopeGuard([&] { LocalizationStore::shared().setSelection(language); });
    struct Case {
        const char *name;
        std::function<void()> arrange;
        std::function<void()> begin;
        int failingRun;
    };
    const QList<Case> cases{
        // The second of three outputs fills the disk: the first is finished
        // and stays, the third is never started.
        {"batch", [&] { cutAt({2, 4}); }, [&] { exports->beginBatchExport(); }, 2},
        {"one segment",
         [&] {
             cutAt({3});
             cuts->setSegmentExportSettings(0, custom([](SegmentExportSettings &) {}));
         },
         [&] { exports->beginSegmentExport(0); }, 1},
        {"a segment's audio", [&] { cutAt({3}); }, [&] { exports->beginSegmentAudioExport(0); }, 1},
        {"the whole audio", [] {}, [&] { exports->beginWholeAudioExport(); }, 1},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cuts->resetState();
        openVideo(m_source);
        exports->dismissError();
        QFile::remove(outputsPath());
        useTools(diskFullFFmpeg(c.failingRun));
        c.arrange();
        const QString folder = QStringLiteral("full%1").arg(++round);
        ExportRequest request;
        exportAndWait(
            [&] {
                c.begin();
                if (exports->pendingRequest())
                    request = *exports->pendingRequest();
            },
            folder);

        const QStringList started = startedOutputs();
        ASSERT_EQ(started.size(), c.failingRun) << "no output starts after the disk filled";
        const QString incomplete = started.last();
        EXPECT_TRUE(namesTheIncompleteOutput(exports->errorMessage(), incomplete))
            << exports->errorMessage().value_or(QStringLiteral("(no error)")).toStdString();
        // Nothing incomplete is left under the output's name; finished outputs stay.
        EXPECT_FALSE(QFileInfo::exists(incomplete));
        const QStringList finished = started.mid(0, started.size() - 1);
        for (const QString &output : finished) {
            EXPECT_TRUE(QFileInfo::exists(output));
            EXPECT_GT(QFileInfo(output).size(), qint64(7));
        }
        // A failure, never shown as a success.
        EXPECT_FALSE(exports->isExporting());
        EXPECT_FALSE(exports->completionReceipt());
        EXPECT_FALSE(exports->completionMessage());
        EXPECT_FALSE(exports->lastResult());
        // The segments whose outputs were finished are marked, as after a
        // finished run; the others are not.
        const QList<SegmentProperties> segments = cuts->segments();
        for (qsizetype i = 0; i < segments.size(); ++i) {
            SCOPED_TRACE(i);
            const bool written = i < finished.size();
            EXPECT_EQ(segments[i].videoExported, written);
            EXPECT_EQ(segments[i].audioExported, written);
        }
        // Beside the error, the outputs that were written and those that were not.
        if (finished.isEmpty()) {
            EXPECT_FALSE(exports->failureReceipt());
            continue;
        }
        ASSERT_TRUE(exports->failureReceipt());
        const ExportReceipt &receipt = *exports->failureReceipt();
        ASSERT_EQ(request.items.size(), 3);
        ASSERT_EQ(receipt.items.size(), 1);
        EXPECT_EQ(receipt.items[0].name, request.items[0].displayName);
        EXPECT_EQ(receipt.items[0].sizeBytes, QFileInfo(finished.first()).size());
        EXPECT_EQ(receipt.outputDirectory, options(folder).baseDirectory);
        EXPECT_FALSE(receipt.coversFullTimeline); // no saved amount claimed for part of the run
        const QString stopped = L10n::text(L10nPlatformKeys::Export::runStopped);
        EXPECT_EQ(receipt.failedItems, (QList<ExportReceipt::FailedItem>{{request.items[1].displayName, stopped},
                                                                          {request.items[2].displayName, stopped}}));
        exports->dismissError();
        EXPECT_FALSE(exports->errorMessage());
        EXPECT_FALSE(exports->failureReceipt());
    }
}

TEST_F(ExportStoreTest, AReallyFullDiskLeavesNoOutputAndStartsNoOther)
{
    const QString mountPoint = m_dir.filePath(QStringLiteral("tiny"));
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    // A small file system of its own needs the right to mount one.
    if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here (" << std::strerror(errno) << ")";
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH); });
    const auto language = LocalizationStore::shared().selection();
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    const auto restore = qScopeGuard([&] { LocalizationStore::shared().setSelection(language); });

    // The real ffmpeg, each output it is started for noted.
    useTools(scriptedFFmpeg(m_tools.path(), QStringLiteral("for last; do :; done\n"
                                                           "printf '%s\\n' \"$last\" >> '%1'\n"
                                                           "exec '%2' \"$@\"\n")
                                                .arg(outputsPath(), realFFmpeg())));
    cutAt({2, 4});
    exportAndWait([&] { exports->beginBatchExport(); }, QStringLiteral("tiny"));

    const QStringList started = startedOutputs();
    ASSERT_EQ(started.size(), 1);
    EXPECT_TRUE(namesTheIncompleteOutput(exports->errorMessage(), started.first()))
        << exports->errorMessage().value_or(QStringLiteral("(no error)")).toStdString();
    EXPECT_TRUE(filesBelow(mountPoint).isEmpty()) << filesBelow(mountPoint).join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(exports->failureReceipt()); // nothing was finished
    EXPECT_FALSE(exports->completionReceipt());
    EXPECT_FALSE(exports->completionMessage());
    EXPECT_FALSE(cuts->segments()[0].videoExported);
}

TEST_F(ExportStoreTest, CancelWhilePlanningStartsNoRun)
{
    cutAt({3});
    // An audio request has nothing to analyse: continue goes straight to
    // planning, which probes the source's audio first.
    exports->beginSegmentAudioExport(0);
    exports->beginPreflight(options(QStringLiteral("cancelled")));
    ASSERT_TRUE(exports->isPreparingExport());
    ASSERT_FALSE(exports->pendingRequest());
    exports->generateProxy(); // not beside an export being prepared
    EXPECT_FALSE(store->isGeneratingProxy());
    EXPECT_FALSE(exports->isExporting());
    exports->cancelExport();
    EXPECT_FALSE(exports->isPreparingExport());
    // A later run into another folder ends after the cancelled planning did.
    exportAndWait([&] { exports->beginSegmentAudioExport(1); }, QStringLiteral("later"));
    ASSERT_TRUE(exports->completionReceipt());
    EXPECT_TRUE(filesBelow(m_dir.filePath(QStringLiteral("cancelled"))).isEmpty());
    EXPECT_FALSE(cuts->segments()[0].audioExported);
}

TEST_F(ExportStoreTest, SwitchingVideoMidRunWritesNothingBack)
{
    useTools(gatedFFmpeg());
    cutAt({2, 4});
    exports->beginBatchExport();
    exports->beginPreflight(options(QStringLiteral("out")));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return exports->isExporting(); }, runBound));
    const QString other = copyClip(hdClip(), m_dir.path(), QStringLiteral("other.mp4"));
    openVideo(other);
    ASSERT_EQ(store->videoPath(), other);
    ASSERT_TRUE(writeAll(m_tools.filePath(QStringLiteral("go")), "go"));
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(exports->errorMessage());
    ASSERT_TRUE(exports->lastResult());
    EXPECT_EQ(exports->lastResult()->outputFiles.size(), 3);
    for (const SegmentProperties &segment : cuts->segments()) {
        EXPECT_FALSE(segment.videoExported);
        EXPECT_FALSE(segment.audioExported);
    }
}

// Cancel Export while the second of three outputs is being written: the first
// is whole on disk and stays. It is kept the way a full disk keeps it: its
// segment is marked exported in project.json, and the card lists it with the
// two that were not written, saying the export was cancelled, not failed.
TEST_F(ExportStoreTest, ACancelKeepsAndListsTheOutputsFinishedBeforeIt)
{
    const auto language = LocalizationStore::shared().selection();
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    const auto restore = qScopeGuard([&] { LocalizationStore::shared().setSelection(language); });
    auto repository = std::make_shared<ProjectRepository>();
    cuts = std::make_unique<CutPointStore>(store.get(), repository);
    // The real ffmpeg writes the first output; the second runs until stopped.
    useTools(secondOutputEndlessFFmpeg());
    cutAt({2, 4});
    exports->beginBatchExport();
    ASSERT_TRUE(exports->pendingRequest());
    const ExportRequest request = *exports->pendingRequest();
    ASSERT_EQ(request.items.size(), 3);
    exports->beginPreflight(options(QStringLiteral("out")));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return startedOutputs().size() == 2 && !readAll(pidsPath()).isEmpty(); },
                                     runBound));
    const QString finished = startedOutputs().first();
    ASSERT_TRUE(QFileInfo::exists(finished));

    exports->cancelExport();
    EXPECT_FALSE(exports->isExporting());
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return allGone(pidsPath()); }, 10000));
    EXPECT_FALSE(QFileInfo::exists(startedOutputs().at(1)));

    // Whole: its pictures are the source's first two seconds, frame for frame.
    const QList<QByteArray> written = MediaCheck::pictures(finished);
    const QList<QByteArray> source = MediaCheck::pictures(m_source);
    ASSERT_GE(written.size(), 40) << finished.toStdString();
    EXPECT_EQ(written, source.mid(0, written.size())) << MediaCheck::describe(written, source);
    EXPECT_LT(written.size(), source.size() / 6 + 3);
    ASSERT_TRUE(exports->failureReceipt());
    const ExportReceipt &receipt = *exports->failureReceipt();
    EXPECT_TRUE(receipt.stoppedByUser);
    ASSERT_EQ(receipt.items.size(), 1);
    EXPECT_EQ(receipt.items[0].name, request.items[0].displayName);
    EXPECT_EQ(receipt.items[0].sizeBytes, QFileInfo(finished).size());
    const QString stopped = L10n::text(L10nPlatformKeys::Export::runStopped);
    EXPECT_EQ(receipt.failedItems, (QList<ExportReceipt::FailedItem>{{request.items[1].displayName, stopped},
                                                                      {request.items[2].displayName, stopped}}));
    EXPECT_EQ(exports->errorMessage(), L10n::plural(L10nKeys::Progress::cancelledKept, 1));
    EXPECT_FALSE(exports->completionReceipt());

    // Marked in the project as a finished run marks it, and on disk.
    EXPECT_TRUE(cuts->segments()[0].videoExported);
    EXPECT_FALSE(cuts->segments()[1].videoExported);
    EXPECT_FALSE(cuts->segments()[2].videoExported);
    cuts->flushPendingSave();
    repository->waitForQueuedWork();
    QFile project(ProjectRepository::projectFilePath(m_source));
    ASSERT_TRUE(project.open(QIODevice::ReadOnly));
    const nlohmann::json saved = nlohmann::json::parse(project.readAll().toStdString());
    EXPECT_EQ(saved["segments"][0]["videoExported"], true);
    EXPECT_EQ(saved["segments"][0]["audioExported"], true);
    EXPECT_EQ(saved["segments"][1]["videoExported"], false);
    EXPECT_EQ(saved["segments"][2]["videoExported"], false);

    // Dismissed, the card goes; a cancel before anything was finished shows none.
    exports->dismissError();
    EXPECT_FALSE(exports->failureReceipt());
}

// A run may be killed at any moment (a crash, kill -9, a power cut) and never
// reach its end: each output is marked in the project file on disk as soon as
// it is finished, while the run is still writing the next.
TEST_F(ExportStoreTest, EachFinishedOutputIsMarkedOnDiskWhileTheRunGoesOn)
{
    auto repository = std::make_shared<ProjectRepository>();
    cuts = std::make_unique<CutPointStore>(store.get(), repository);
    useTools(secondOutputEndlessFFmpeg());
    cutAt({2, 4});
    exports->beginBatchExport();
    ASSERT_TRUE(exports->pendingRequest());
    exports->beginPreflight(options(QStringLiteral("out")));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return startedOutputs().size() == 2 && !readAll(pidsPath()).isEmpty(); },
                                     runBound));
    const QString finished = startedOutputs().first();
    ASSERT_TRUE(QFileInfo::exists(finished));

    // What the file says, not the store: that is all a killed run leaves.
    const QString projectPath = ProjectRepository::projectFilePath(m_source);
    const auto markedOnDisk = [&](int segment) {
        const nlohmann::json saved = nlohmann::json::parse(readAll(projectPath).toStdString(), nullptr, false);
        return saved.is_object() && saved["segments"].size() > 2
               && saved["segments"][segment]["videoExported"] == true;
    };
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return markedOnDisk(0); }, 60000));
    EXPECT_TRUE(exports->isExporting());
    EXPECT_FALSE(markedOnDisk(1));
    EXPECT_FALSE(markedOnDisk(2));

    // Cancelled, the run leaves the first marked, and only the first.
    exports->cancelExport();
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return allGone(pidsPath()); }, 10000));
    cuts->flushPendingSave();
    repository->waitForQueuedWork();
    EXPECT_TRUE(markedOnDisk(0));
    EXPECT_FALSE(markedOnDisk(1));
    EXPECT_FALSE(markedOnDisk(2));
}

#ifdef KADREL_BATCH_KILL_HELPER
// The application itself killed with SIGKILL in the middle of Export All (no
// clean-up, no end of the run): the output finished before the kill is marked
// in the project file it leaves, and only that one.
TEST(ExportRunKilled, TheOutputsFinishedBeforeAKillStayMarkedInTheProject)
{
    QTemporaryDir folder; // the child's temporary folders, gone with this
    ASSERT_TRUE(folder.isValid());
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), folder.path());
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QStringLiteral(KADREL_BATCH_KILL_HELPER), {});
    ASSERT_TRUE(app.waitForStarted(30000));
    const auto stop = qScopeGuard([&] {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(30000);
        }
    });
    QByteArray said;
    while (!said.contains('\n') && app.state() == QProcess::Running && app.waitForReadyRead(runBound))
        said += app.readAllStandardOutput();
    const QStringList words = QString::fromUtf8(said.trimmed()).split(QLatin1Char(' '));
    ASSERT_EQ(words.size(), 3) << said.toStdString();
    ASSERT_EQ(words[0], QStringLiteral("running"));
    const QString projectPath = words[1];
    const QString finished = words[2];

    const auto markedOnDisk = [&](int segment) {
        const nlohmann::json saved = nlohmann::json::parse(readAll(projectPath).toStdString(), nullptr, false);
        return saved.is_object() && saved["segments"].size() > 2
               && saved["segments"][segment]["videoExported"] == true;
    };
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return markedOnDisk(0); }, 60000));
    ::kill(app.processId(), SIGKILL);
    ASSERT_TRUE(app.waitForFinished(30000));
    EXPECT_EQ(app.exitStatus(), QProcess::CrashExit);
    // Its ffmpeg went with it.
    QStringList pidFiles;
    for (QDirIterator it(folder.path(), {QStringLiteral("pids")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        pidFiles.append(it.next());
    ASSERT_EQ(pidFiles.size(), 1);
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return allGone(pidFiles.first()); }, 10000));

    EXPECT_TRUE(markedOnDisk(0));
    EXPECT_FALSE(markedOnDisk(1));
    EXPECT_FALSE(markedOnDisk(2));
    ASSERT_TRUE(QFileInfo::exists(finished));
    EXPECT_GE(MediaCheck::pictures(finished).size(), 40) << "the marked output is whole";
}
#endif
