#include "Stores/Export/ExportStoreFixture.h"

#include "Foundation/JsonFileWriter.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Preflight.h"
#include "Localization/L10nKeys/Progress.h"
#include "Localization/L10nPlatformKeys.h"
#include "Localization/LocalizationStore.h"
#include "Planning/ExportFileNaming.h"
#include "Services/ProjectRepository.h"
#include "support/MediaCheck.h"
#include "support/TestMedia.h"

#include <QScopeGuard>

#include <algorithm>

#include <nlohmann/json.hpp>

using namespace ExportStoreTesting;

namespace {

// A project of `source` as an earlier run saved it, with its cuts and
// segments, in the video's data folder, for a store that reads project files.
bool saveProject(const QString &source, const QString &prefix, const nlohmann::json &cutPoints,
                 const nlohmann::json &segments)
{
    const nlohmann::json project = {{"version", 3},
                                    {"videoPath", source.toStdString()},
                                    {"segmentPrefix", prefix.toStdString()},
                                    {"cutPoints", cutPoints},
                                    {"segments", segments},
                                    {"lastOpenedAt", "2025-03-01T08:15:30Z"},
                                    {"subtitlePointsOfInterest", nlohmann::json::array()}};
    if (!QDir().mkpath(ProjectRepository::dataDirectory(source)))
        return false;
    JsonFileWriter::write(ProjectRepository::projectFilePath(source), project);
    return true;
}

} // namespace

// --- Runs -------------------------------------------------------------------------

TEST_F(ExportStoreTest, BatchRunEndsWithAReceiptThatMatchesTheDisk)
{
    cutAt({2, 4, 6});
    cuts->toggleDiscardSegment(3);
    exportAndWait([&] { exports->beginBatchExport(); }, QStringLiteral("out"));
    EXPECT_FALSE(exports->errorMessage()) << exports->errorMessage().value_or(QString()).toStdString();
    ASSERT_TRUE(exports->completionReceipt());
    ASSERT_TRUE(exports->lastResult());
    const ExportReceipt receipt = *exports->completionReceipt();
    ASSERT_EQ(receipt.items.size(), 3);
    ASSERT_EQ(exports->lastResult()->outputFiles.size(), 3);
    qint64 total = 0;
    for (int i = 0; i < 3; ++i) {
        const QFileInfo file(exports->lastResult()->outputFiles[i]);
        EXPECT_TRUE(file.exists());
        EXPECT_EQ(receipt.items[i].sizeBytes, file.size());
        EXPECT_GT(file.size(), 0);
        EXPECT_EQ(receipt.items[i].format, QStringLiteral("MP4"));
        total += file.size();
    }
    EXPECT_EQ(receipt.outputSize, total);
    EXPECT_EQ(receipt.sourceSize, QFileInfo(m_source).size());
    EXPECT_TRUE(receipt.coversFullTimeline);
    EXPECT_GT(receipt.discardedBytes, 0); // the last 6 s were discarded
    EXPECT_EQ(receipt.outputDirectory, m_dir.filePath(QStringLiteral("out")));
    EXPECT_TRUE(exports->completionMessage());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(cuts->segments()[i].videoExported) << i;
        EXPECT_TRUE(cuts->segments()[i].audioExported) << i;
    }
    EXPECT_FALSE(cuts->segments()[3].videoExported);
    EXPECT_FALSE(cuts->segments()[3].audioExported);
}

// The progress card shows the store's progress state from the moment a run
// starts, before the runner has reported anything.
TEST_F(ExportStoreTest, ProgressNamesTheFirstOfTheRunsOutputsBeforeTheRunnerReports)
{
    useTools(gatedFFmpeg());
    cutAt({3, 6});
    struct Case {
        const char *name;
        std::function<void()> begin;
        int outputs;
    };
    const Case cases[] = {
        {"batch", [&] { exports->beginBatchExport(); }, 3},
        {"segment", [&] { exports->beginSegmentExport(1); }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(m_tools.filePath(QStringLiteral("go")));
        QList<std::pair<int, int>> seen; // (current, total) while exporting
        const auto record = [&] {
            if (exports->isExporting())
                seen.append({exports->progressState().currentSegment, exports->progressState().totalSegments});
        };
        const QMetaObject::Connection a = QObject::connect(exports.get(), &ExportStore::isExportingChanged, record);
        const QMetaObject::Connection b = QObject::connect(exports.get(), &ExportStore::progressStateChanged, record);
        c.begin();
        ASSERT_TRUE(exports->pendingRequest().has_value());
        exports->beginPreflight(options(QStringLiteral("out-") + QLatin1String(c.name)));
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return exports->isExporting(); }, runBound));
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen.first(), std::make_pair(1, c.outputs));
        ASSERT_TRUE(writeAll(m_tools.filePath(QStringLiteral("go")), "go"));
        ASSERT_TRUE(waitIdle());
        QObject::disconnect(a);
        QObject::disconnect(b);
        EXPECT_FALSE(exports->errorMessage()) << exports->errorMessage().value_or(QString()).toStdString();
        for (const auto &[current, total] : std::as_const(seen)) {
            EXPECT_GE(current, 1);
            EXPECT_EQ(total, c.outputs);
        }
        exports->dismissCompletion();
    }
}

// A project saved before cuts near the ends were refused may hold a segment
// of no length, and two cuts may sit a hair apart: the batch writes nothing
// for such a segment and the preflight says so before the run.
TEST_F(ExportStoreTest, ASegmentShorterThanAFrameIsNamedByThePreflightAndNotWritten)
{
    nlohmann::json segments = nlohmann::json::array();
    for (int id = 0; id < 4; ++id)
        segments.push_back({{"id", id}, {"isDiscarded", false}, {"videoExported", false}, {"audioExported", false}});
    ASSERT_TRUE(saveProject(m_source, QString(), {0.0, 3.0, 3.01}, segments));
    // A cut-point store that reads project files, with the export store on it.
    cuts = std::make_unique<CutPointStore>(store.get(), std::make_shared<ProjectRepository>());
    useTools(systemTools());
    ASSERT_EQ(AsyncTest::run(cuts->loadProject()), ProjectLoadResult::loaded());
    ASSERT_EQ(cuts->cutSegments().size(), 4);

    // Alone, such a segment is refused at once.
    exports->beginSegmentExport(0);
    exports->beginSegmentAudioExport(2);
    EXPECT_FALSE(exports->pendingRequest());
    EXPECT_EQ(exports->errorMessage(),
              L10n::text(L10nPlatformKeys::Export::shorterThanFrame, {cuts->segmentDisplayName(2)}));
    exports->dismissError();

    exports->beginBatchExport();
    ASSERT_TRUE(exports->pendingRequest());
    QList<qint64> kept, skipped;
    for (const ExportRequestItem &item : exports->pendingRequest()->items)
        kept.append(item.segmentId);
    for (const ExportRequestItem &item : exports->pendingRequest()->skippedItems)
        skipped.append(item.segmentId);
    EXPECT_EQ(kept, (QList<qint64>{1, 3}));
    EXPECT_EQ(skipped, (QList<qint64>{0, 2}));

    exports->beginPreflight(options(QStringLiteral("out")));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return exports->pendingPreflight().has_value(); }, runBound));
    const QList<ExportPreflightIssue> issues = exports->pendingPreflight()->issues;
    ASSERT_EQ(issues.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const qint64 id = skipped[i];
        EXPECT_EQ(issues[i].severity, ExportPreflightSeverity::auto_);
        EXPECT_EQ(issues[i].segmentId, id);
        EXPECT_EQ(issues[i].message,
                  L10n::text(L10nPlatformKeys::Export::shorterThanFrame, {cuts->segmentDisplayName(int(id))}));
    }

    exports->confirmPreflight();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !exports->pendingPreflight() && !exports->isRecheckingPreflight(); },
                                     runBound));
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(exports->errorMessage()) << exports->errorMessage().value_or(QString()).toStdString();
    ASSERT_TRUE(exports->lastResult());
    EXPECT_EQ(exports->lastResult()->outputFiles.size(), 2);
    EXPECT_EQ(filesBelow(m_dir.filePath(QStringLiteral("out"))).size(), 2);
    ASSERT_TRUE(exports->completionReceipt());
    EXPECT_EQ(exports->completionReceipt()->items.size(), 2);
}

// A video deleted or moved while open: the export says so, with its path,
// instead of reporting that ffprobe could not read it.
TEST_F(ExportStoreTest, ExportingAVideoThatWasMovedAwaySaysItIsMissing)
{
    cutAt({3});
    ASSERT_TRUE(QFile::rename(m_source, m_dir.filePath(QStringLiteral("elsewhere.mp4"))));
    exportAndWait([&] { exports->beginBatchExport(); }, QStringLiteral("out"));
    EXPECT_EQ(exports->errorMessage(), KadrelError::sourceMissing(m_source).message());
    EXPECT_TRUE(exports->errorMessage().value_or(QString()).contains(m_source));
    EXPECT_TRUE(filesBelow(m_dir.filePath(QStringLiteral("out"))).isEmpty());
}

TEST_F(ExportStoreTest, BatchRunListsAnOutputWhoseFolderClosedAndKeepsTheOthers)
{
    // The reason is shown in the active language, with the folder in it.
    const auto language = LocalizationStore::shared().selection();
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    const auto restore = qScopeGuard([&] { LocalizationStore::shared().setSelection(language); });
    cutAt({2, 4});
    cuts->setSegmentGroup(1, QStringLiteral("B"));
    exports->beginBatchExport();
    ASSERT_TRUE(exports->pendingRequest());
    ExportDestinationOptions grouped = options(QStringLiteral("out"));
    grouped.organizeByGroup = true;
    const ExportDestinationPlan plan =
        AsyncTest::run(exports->makeDestinationPreview(*exports->pendingRequest(), grouped)).plan;
    const QString groupFolder = plan.directories.value(1);
    ASSERT_NE(groupFolder, plan.directories.value(0));

    // While the first output is written, a file takes the second's folder.
    bool blocked = false;
    QObject context;
    QObject::connect(exports.get(), &ExportStore::progressStateChanged, &context, [&] {
        if (blocked || exports->progressState().segmentOutputIndex != 1)
            return;
        blocked = true;
        QFile blocker(groupFolder);
        EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
    });
    exports->beginPreflight(grouped);
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(blocked);

    EXPECT_FALSE(exports->errorMessage()) << exports->errorMessage().value_or(QString()).toStdString();
    ASSERT_TRUE(exports->lastResult());
    ASSERT_TRUE(exports->completionReceipt());
    const ExportReceipt receipt = *exports->completionReceipt();
    ASSERT_EQ(exports->lastResult()->outputFiles.size(), 2);
    ASSERT_EQ(receipt.items.size(), 2);
    EXPECT_EQ(receipt.items[0].name, cuts->segmentDisplayName(0));
    EXPECT_EQ(receipt.items[1].name, cuts->segmentDisplayName(2));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(receipt.items[i].sizeBytes, QFileInfo(exports->lastResult()->outputFiles[i]).size());
    ASSERT_EQ(receipt.failedItems.size(), 1);
    EXPECT_EQ(receipt.failedItems[0].name, cuts->segmentDisplayName(1));
    EXPECT_TRUE(receipt.failedItems[0].message.contains(groupFolder)) << receipt.failedItems[0].message.toStdString();
    EXPECT_TRUE(exports->completionMessage());
    EXPECT_TRUE(cuts->segments()[0].videoExported);
    EXPECT_FALSE(cuts->segments()[1].videoExported);
    EXPECT_FALSE(cuts->segments()[1].audioExported);
    EXPECT_TRUE(cuts->segments()[2].videoExported);
}

// One kind of request per case, so that each stays well within a test's time
// on a busy machine.
class ExportStoreOverwriteTest : public ExportStoreTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(ExportStoreOverwriteTest, AsksBeforeReplacingAnExistingFile)
{
    cutAt({3});
    struct Case {
        const char *name;
        std::function<void()> begin;
    };
    const QList<Case> cases{
        {"segment", [&] { exports->beginSegmentExport(0); }},
        {"segment audio", [&] { exports->beginSegmentAudioExport(1); }},
        {"whole audio", [&] { exports->beginWholeAudioExport(); }},
        {"batch", [&] { exports->beginBatchExport(); }},
    };
    const QByteArray users = "the user's own bytes";
    const Case &c = cases.at(GetParam());
    SCOPED_TRACE(c.name);
    const QString folder = QStringLiteral("out");
    exportAndWait(c.begin, folder);
    ASSERT_TRUE(exports->lastResult());
    const QStringList outputs = exports->lastResult()->outputFiles;
    const QString written = outputs.value(0);
    ASSERT_TRUE(QFileInfo::exists(written));
    ASSERT_TRUE(writeAll(written, users));

    // Again into the same folder: a question naming every existing output,
    // no error, the file untouched.
    exportAndWait(c.begin, folder);
    ASSERT_TRUE(exports->overwriteCandidate());
    EXPECT_EQ(exports->overwriteCandidate()->filePaths, outputs);
    EXPECT_FALSE(exports->errorMessage());
    EXPECT_FALSE(exports->completionReceipt());
    exports->cancelOverwrite();
    EXPECT_FALSE(exports->overwriteCandidate());
    EXPECT_EQ(readAll(written), users);
    EXPECT_FALSE(exports->errorMessage());

    // Yes replaces it, once.
    exportAndWait(c.begin, folder);
    ASSERT_TRUE(exports->overwriteCandidate());
    exports->confirmOverwrite();
    EXPECT_TRUE(exports->isExporting());
    exports->confirmOverwrite(); // nothing pending any more
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(exports->errorMessage()) << exports->errorMessage().value_or(QString()).toStdString();
    EXPECT_TRUE(exports->completionReceipt());
    EXPECT_NE(readAll(written), users);
    EXPECT_GT(QFileInfo(written).size(), users.size());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExportStoreOverwriteTest, ::testing::Range(0, 4));
TEST_F(ExportStoreTest, ProxyRunsSwitchPlaybackAndAnnounceOnlyFromTheBackground)
{
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "in the background" : "in the foreground");
        store->switchToOriginalVideo();
        exports->generateProxy();
        ASSERT_TRUE(exports->isExporting());
        EXPECT_TRUE(exports->isGeneratingProxy());
        if (hidden)
            exports->hideProgressWindow();
        ASSERT_TRUE(waitIdle());
        EXPECT_FALSE(exports->errorMessage()) << exports->errorMessage().value_or(QString()).toStdString();
        EXPECT_FALSE(store->isGeneratingProxy());
        ASSERT_TRUE(store->proxyVideoPath());
        EXPECT_TRUE(QFileInfo::exists(*store->proxyVideoPath()));
        EXPECT_TRUE(store->isUsingProxy());
        EXPECT_TRUE(exports->lastResult());
        EXPECT_FALSE(exports->completionReceipt());
        EXPECT_FALSE(exports->isProgressWindowHidden());
        EXPECT_EQ(exports->completionMessage().has_value(), hidden);
        EXPECT_EQ(m_broughtToFront, hidden ? 1 : 0);
    }
}

TEST_F(ExportStoreTest, ProxyFailureIsSaidAndCancelIsNot)
{
    // A cancelled proxy run: no error, the flag cleared.
    useTools(endlessFFmpeg());
    exports->generateProxy();
    ASSERT_TRUE(waitRunning());
    exports->cancelExport();
    EXPECT_FALSE(store->isGeneratingProxy());
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return allGone(pidsPath()); }, 10000));
    EXPECT_FALSE(exports->errorMessage());

    // A source ffmpeg cannot read: the failure is shown and the flag cleared.
    useTools(systemTools());
    const QString broken = m_dir.filePath(QStringLiteral("broken.mp4"));
    ASSERT_TRUE(writeAll(broken, "not a video"));
    openVideo(broken);
    exports->generateProxy();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(exports->errorMessage());
    EXPECT_FALSE(store->isGeneratingProxy());
    EXPECT_FALSE(store->isUsingProxy());
}

// Export All twice into one folder, one output in a group's folder: the
// question names every file a Replace would write over (here two, in two
// folders), and a Replace writes over only those. A file that turns up at
// another output's name after the question is not replaced on its word: the
// run asks again, naming it too, before anything is written.
TEST_F(ExportStoreTest, AReplaceNamesEveryFileItReplacesAndReplacesNoOther)
{
    cutAt({3, 6});
    cuts->setSegmentGroup(2, QStringLiteral("A"));
    const auto run = [&] {
        exports->beginBatchExport();
        ASSERT_TRUE(exports->pendingRequest().has_value());
        ExportDestinationOptions grouped = options(QStringLiteral("out"));
        grouped.organizeByGroup = true;
        exports->beginPreflight(grouped);
        ASSERT_TRUE(waitIdle());
    };
    run();
    ASSERT_TRUE(exports->lastResult());
    const QStringList outputs = exports->lastResult()->outputFiles;
    ASSERT_EQ(outputs.size(), 3);
    EXPECT_NE(QFileInfo(outputs[2]).absolutePath(), QFileInfo(outputs[0]).absolutePath());
    exports->dismissCompletion();
    const QByteArray mine = "the user's own bytes";
    ASSERT_TRUE(writeAll(outputs[0], mine));
    ASSERT_TRUE(writeAll(outputs[2], mine));
    ASSERT_TRUE(QFile::remove(outputs[1]));

    run();
    ASSERT_TRUE(exports->overwriteCandidate());
    EXPECT_EQ(exports->overwriteCandidate()->filePaths, (QStringList{outputs[0], outputs[2]}));
    EXPECT_FALSE(exports->errorMessage());
    // Meanwhile a person puts a file of their own where the second output goes.
    ASSERT_TRUE(writeAll(outputs[1], mine));
    exports->confirmOverwrite();
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(exports->overwriteCandidate());
    EXPECT_EQ(exports->overwriteCandidate()->filePaths, outputs);
    for (const QString &output : outputs)
        EXPECT_EQ(readAll(output), mine) << output.toStdString();
    EXPECT_FALSE(exports->completionReceipt());

    exports->confirmOverwrite();
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(exports->errorMessage()) << exports->errorMessage().value_or(QString()).toStdString();
    ASSERT_TRUE(exports->completionReceipt());
    for (const QString &output : outputs) {
        EXPECT_NE(readAll(output), mine) << output.toStdString();
        EXPECT_FALSE(MediaCheck::pictures(output).isEmpty()) << output.toStdString();
    }
}

// A segment named with 221 characters (270 bytes) and characters a USB stick
// refuses: the export check says before the run that its file's name is
// shortened, and the run writes a whole file under a name the file system
// takes (255 bytes at most, the number and the extension kept, : ? * gone).
TEST_F(ExportStoreTest, ALongSegmentNameIsShortenedBeforeTheRunAndTheFileIsWritten)
{
    const QString longName = QStringLiteral("Q: why? *") + QString(170, u'a') + QString(42, QChar(0x00E9));
    ASSERT_EQ(longName.size(), 221);
    cutAt({3});
    cuts->setSegmentName(0, longName);
    cuts->setSegmentName(1, QStringLiteral("short"));
    exports->beginBatchExport();
    ASSERT_TRUE(exports->pendingRequest());
    exports->beginPreflight(options(QStringLiteral("out")));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return exports->pendingPreflight().has_value() || !exports->isPreparingExport(); },
                                     runBound));
    ASSERT_TRUE(exports->pendingPreflight());
    const QList<ExportPreflightIssue> issues = exports->pendingPreflight()->issues;
    ASSERT_EQ(issues.size(), 1);
    EXPECT_EQ(issues[0].severity, ExportPreflightSeverity::auto_);
    EXPECT_EQ(issues[0].segmentId, 0);
    EXPECT_TRUE(issues[0].message.contains(QString::number(ExportFileNaming::maxFileNameBytes)));
    exports->confirmPreflight();
    ASSERT_TRUE(AsyncTest::waitUntil(
        [&] { return !exports->pendingPreflight() && !exports->isRecheckingPreflight(); }, runBound));
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(exports->errorMessage()) << exports->errorMessage().value_or(QString()).toStdString();
    ASSERT_TRUE(exports->lastResult());
    ASSERT_EQ(exports->lastResult()->outputFiles.size(), 2);
    const QFileInfo written(exports->lastResult()->outputFiles[0]);
    EXPECT_TRUE(written.exists());
    EXPECT_LE(QFile::encodeName(written.fileName()).size(), ExportFileNaming::maxFileNameBytes);
    EXPECT_TRUE(written.fileName().endsWith(QStringLiteral(".mp4")));
    EXPECT_TRUE(written.fileName().contains(QStringLiteral("-1-Q_ why_ _aaa"))) << written.fileName().toStdString();
    EXPECT_FALSE(MediaCheck::pictures(written.filePath()).isEmpty());
    EXPECT_TRUE(cuts->segments()[0].videoExported);
    // No temporary is left beside it.
    EXPECT_EQ(filesBelow(m_dir.filePath(QStringLiteral("out"))).size(), 2);

    // Alone, with no number in its name, the same.
    exports->dismissCompletion();
    exports->beginSegmentExport(0);
    ASSERT_TRUE(exports->pendingRequest());
    exports->beginPreflight(options(QStringLiteral("alone")));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return exports->pendingPreflight().has_value(); }, runBound));
    exports->confirmPreflight();
    ASSERT_TRUE(AsyncTest::waitUntil(
        [&] { return !exports->pendingPreflight() && !exports->isRecheckingPreflight(); }, runBound));
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(exports->errorMessage()) << exports->errorMessage().value_or(QString()).toStdString();
    ASSERT_TRUE(exports->lastResult());
    const QFileInfo alone(exports->lastResult()->outputFiles.value(0));
    EXPECT_TRUE(alone.exists());
    EXPECT_LE(QFile::encodeName(alone.fileName()).size(), ExportFileNaming::maxFileNameBytes);
}

// A camera's AVI exported as it is: its pictures go into MP4, its 8-bit PCM
// sound does not and becomes ALAC. The export check says so before the run,
// and the receipt of the run says so of each output, beside "Original
// (Lossless)".
TEST_F(ExportStoreTest, TheCheckAndTheReceiptNameASoundConvertedToFitTheContainer)
{
    const auto language = LocalizationStore::shared().selection();
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    const auto restore = qScopeGuard([&] { LocalizationStore::shared().setSelection(language); });
    const QString camera = m_dir.filePath(QStringLiteral("camera.avi"));
    ASSERT_TRUE(TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=4", "-f", "lavfi",
                                   "-i", "sine=frequency=440:sample_rate=44100:duration=4", "-c:v", "mjpeg", "-c:a",
                                   "pcm_u8", camera}));
    const VideoInfo info = AsyncTest::run(m_videoService.videoInfo(camera));
    probes.set(camera, {info});
    AsyncTest::run(store->loadVideo(camera));
    player->reportStatus(PlayerBackend::ItemStatus::readyToPlay, info.duration);
    cutAt({2});

    exports->beginBatchExport();
    ASSERT_TRUE(exports->pendingRequest());
    exports->beginPreflight(options(QStringLiteral("out")));
    // A check that found nothing would start the run at once.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !exports->isPreparingExport(); }, runBound));
    ASSERT_TRUE(exports->pendingPreflight()) << "the check said nothing";
    const QString track = L10n::text(L10nKeys::Preflight::trackAudio, {QStringLiteral("1")}) + QStringLiteral(" (pcm_u8)");
    const QList<ExportPreflightIssue> issues = exports->pendingPreflight()->issues;
    EXPECT_EQ(std::count_if(issues.cbegin(), issues.cend(),
                            [&](const ExportPreflightIssue &issue) {
                                return issue.severity == ExportPreflightSeverity::auto_ && issue.message.contains(track)
                                    && issue.message.contains(QStringLiteral("ALAC"));
                            }),
              2);

    exports->confirmPreflight();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !exports->pendingPreflight() && !exports->isRecheckingPreflight(); },
                                     runBound));
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(exports->errorMessage()) << exports->errorMessage().value_or(QString()).toStdString();
    ASSERT_TRUE(exports->completionReceipt());
    const ExportReceipt receipt = *exports->completionReceipt();
    ASSERT_EQ(receipt.items.size(), 2);
    for (const ExportReceipt::Item &item : receipt.items) {
        EXPECT_EQ(item.format, QStringLiteral("MP4"));
        EXPECT_EQ(item.conversions,
                  QStringList{L10n::text(L10nKeys::Progress::receiptConverted, {track, QStringLiteral("ALAC")})});
    }
    // What the receipt says is what the files hold.
    for (const QString &output : exports->lastResult()->outputFiles) {
        const QList<MediaCheck::Stream> written = MediaCheck::streams(output);
        ASSERT_EQ(written.size(), 2);
        EXPECT_EQ(written.at(1).codec, QStringLiteral("alac"));
    }
}

// The check judges the names the run writes: a numbered output of a segment
// without a name of its own carries none, not the default name an output
// exported alone is given, and only the name the run shortens is said to be.
TEST_F(ExportStoreTest, TheNameCheckJudgesTheNamesTheRunWrites)
{
    // "<prefix>_HHMMSS-1.mp4" just fits; a name after the number does not.
    const QString prefix(240, QLatin1Char('p'));
    nlohmann::json segments = nlohmann::json::array();
    segments.push_back({{"id", 0}, {"isDiscarded", false}, {"videoExported", false}, {"audioExported", false}});
    segments.push_back(
        {{"id", 1}, {"name", "intro"}, {"isDiscarded", false}, {"videoExported", false}, {"audioExported", false}});
    ASSERT_TRUE(saveProject(m_source, prefix, {3.0}, segments));
    cuts = std::make_unique<CutPointStore>(store.get(), std::make_shared<ProjectRepository>());
    useTools(systemTools());
    ASSERT_EQ(AsyncTest::run(cuts->loadProject()), ProjectLoadResult::loaded());
    ASSERT_EQ(cuts->cutSegments().size(), 2);

    exports->beginBatchExport();
    ASSERT_TRUE(exports->pendingRequest());
    exports->beginPreflight(options(QStringLiteral("out")));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !exports->isPreparingExport(); }, runBound));
    ASSERT_TRUE(exports->pendingPreflight()) << exports->errorMessage().value_or(QString()).toStdString()
                                             << " exporting " << exports->isExporting();
    QStringList shortened;
    for (const ExportPreflightIssue &issue : exports->pendingPreflight()->issues) {
        const QString name = issue.segmentName.value_or(QString());
        if (issue.message
            == L10n::text(L10nKeys::Preflight::nameShortened, {name, qint64(ExportFileNaming::maxFileNameBytes)}))
            shortened.append(name);
    }
    EXPECT_EQ(shortened, QStringList{cuts->segmentDisplayName(1)});

    exports->confirmPreflight();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !exports->isRecheckingPreflight(); }, runBound));
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(exports->errorMessage()) << exports->errorMessage().value_or(QString()).toStdString();
    // The first whole, the second cut short in its name.
    QStringList written = QDir(m_dir.filePath(QStringLiteral("out"))).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(written.size(), 2) << written.join(' ').toStdString();
    EXPECT_TRUE(written.at(0).startsWith(prefix + QLatin1Char('_')) && written.at(0).endsWith(QStringLiteral("-1.mp4")))
        << written.at(0).toStdString();
    EXPECT_EQ(written.at(0).toUtf8().size(), ExportFileNaming::maxFileNameBytes - 2);
    EXPECT_TRUE(written.at(1).contains(QStringLiteral("-2-"))) << written.at(1).toStdString();
    EXPECT_EQ(written.at(1).toUtf8().size(), ExportFileNaming::maxFileNameBytes);
}
