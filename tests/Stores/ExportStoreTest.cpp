/*
 * Tests the export store from request to files on disk, with the real ffmpeg or with shell scripts
 * that stand in for it to hang, wait or fail. The fixture copies a clip into a temporary folder,
 * opens it with a scripted probe answer and builds runner, cut service and export store over the
 * chosen tools. A test then cuts the timeline, begins a request, passes the preflight, waits until
 * the store is idle and compares receipt, error and segment flags with the files written. Tools
 * must be chosen before a run begins, since changing them replaces the store.
 */
#include "Foundation/JsonFileWriter.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys.h"
#include "Localization/L10nPlatformKeys.h"
#include "Localization/L10nRuntime.h"
#include "Localization/LocalizationStore.h"
#include "Services/CutService.h"
#include "Services/FFmpegRunner.h"
#include "Services/ProjectRepository.h"
#include "Services/VideoService.h"
#include "Stores/ExportStore.h"

#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"
#include "support/PlayerStoreFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <memory>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <sys/types.h>

using namespace CutServiceTestSupport;

namespace {

// Looks the expected message up by key instead of spelling it out, so the comparison follows the
// language in use.
QString text(const char *key) { return L10n::text(L10nKey(QString::fromLatin1(key))); }

// A missing or unreadable file gives empty bytes, just like an empty one. The readers of the
// scripts' note files rely on this when no script has started yet.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content and reports a short write as failure, so tests assert on the result
// before building on the file.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Walks the folder recursively and returns the paths of files, not of folders. A folder that does
// not exist gives an empty list, so an empty result covers both "nothing left" and "never
// created".
QStringList filesBelow(const QString &folder)
{
    QStringList out;
    QDir dir(folder);
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (info.isDir())
            out += filesBelow(info.filePath());
        else
            out.append(info.filePath());
    }
    return out;
}

// Signal 0 delivers nothing and just tells whether the process exists; one that has ended but has
// not been reaped still counts as existing. An empty or missing file also gives true, so callers
// first wait until a run has noted its pid.
bool allGone(const QString &pidsFile)
{
    const QStringList pids = QString::fromUtf8(readAll(pidsFile)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &pid : pids) {
        if (::kill(pid_t(pid.toInt()), 0) == 0)
            return false;
    }
    return true;
}

// Gives complete custom settings that pass the preflight unless the edit changes them. The edit is
// applied last, so it can override a value set here, and an empty edit still makes the segment
// differ from master.
SegmentExportSettings custom(std::function<void(SegmentExportSettings &)> edit)
{
    SegmentExportSettings s;
    s.type = ExportType::custom;
    s.paramVersion = 2;
    s.codec = ExportCodec::h264;
    s.audioMode = ExportAudioMode::aac128;
    edit(s);
    return s;
}

constexpr int runBound = 180000; // generous: other builds share the machine

// Sets up a fresh video, cut-point store and export store for a test. The stores `store` and
// `cuts`, the player and the scripted probes come from PlayerStoreFixture; this class adds the
// real services, the tools and the helpers that drive a run.
class ExportStoreTest : public ::testing::Test, public PlayerStoreFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests may take valid
        // folders and a copied clip for granted.
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_tools.isValid());
        m_source = copyClip(hdClip(), m_dir.path(), QStringLiteral("clip.mp4"));
        ASSERT_FALSE(m_source.isEmpty());
        // The stores must exist before openVideo uses them, and useTools comes last because it
        // attaches the export store to both.
        makeVideoAndCutPointStores();
        openVideo(m_source);
        useTools(systemTools());
    }

    void openVideo(const QString &path)
    {
        // What the store learns about the video is scripted: 12 seconds, H.264 and AAC, whatever
        // the file holds. That is why even a file that is no video can be opened. The size alone
        // is read from disk, as a receipt is later compared with the real file.
        VideoInfo info = ScriptedProbe::info(path, 12);
        info.fileSize = QFileInfo(path).size();
        info.codecName = QStringLiteral("h264");
        info.pixFmt = QStringLiteral("yuv420p");
        info.bitDepth = 8;
        info.audioCodecName = QStringLiteral("aac");
        probes.set(path, {info});
        AsyncTest::run(store->loadVideo(path));
        // Reports the player as ready with the same 12 seconds as the probe; the cuts made by the
        // tests all lie within that length.
        player->reportStatus(PlayerBackend::ItemStatus::readyToPlay, 12);
    }

    // The export store over a runner with these tools (the real ones by default).
    void useTools(const ToolLocator &tools)
    {
        // The old objects go before their runner does: the store shares the cut service, and the
        // service was built on *m_runner, which the next assignment destroys.
        exports.reset();
        m_cutService.reset();
        m_runner = std::make_unique<FFmpegRunner>(tools);
        m_cutService = std::make_shared<CutService>(*m_runner, m_videoService, m_metadataService, noHardware());
        exports = std::make_unique<ExportStore>(m_cutService);
        // The export store gets plain pointers, so it must be rebuilt through useTools when a test
        // replaces `cuts`. The two null arguments leave its other collaborators out.
        exports->attach(store.get(), cuts.get(), nullptr, nullptr);
        exports->setBringToFront([this] { ++m_broughtToFront; });
    }

    // An ffmpeg that records its pid, writes a little of its output, then
    // reports progress until it is stopped (only by SIGKILL with `ignoreTerm`).
    ToolLocator endlessFFmpeg(bool ignoreTerm = false)
    {
        // `$$` is the script's own pid, and the empty `for last` loop leaves the last argument,
        // the output path, in `last`. Pid and partial output are written before the first progress
        // line, so a test that has seen progress can count on both. Round 3 prints frame=3 and
        // out_time_ms=300000. The trap line goes in second, before any output exists.
        return scriptedFFmpeg(m_tools.path(),
                              QStringLiteral("echo $$ >> '%1'\n%2for last; do :; done\n"
                                             "printf 'partial' > \"$last\"\n"
                                             "i=0\nwhile :; do\n"
                                             "  printf 'frame=%d\\nout_time_ms=%d00000\\nprogress=continue\\n' $i $i >&2\n"
                                             "  i=$((i+1)); sleep 0.1\ndone\n")
                                  .arg(pidsPath(), ignoreTerm ? QStringLiteral("trap '' TERM\n") : QString()));
    }

    // The real ffmpeg, started only once the test has created the file "go".
    ToolLocator gatedFFmpeg()
    {
        // `exec` turns the waiting shell into ffmpeg under the same pid. Until the file exists,
        // the store is exporting while the runner has nothing to report, which gives tests a
        // steady moment to look at or change state.
        return scriptedFFmpeg(m_tools.path(), QStringLiteral("while [ ! -f '%1' ]; do sleep 0.05; done\nexec '%2' \"$@\"\n")
                                                  .arg(m_tools.filePath(QStringLiteral("go")), realFFmpeg()));
    }

    // The script appends one line per start, so after two runs the file can hold both pids. It
    // lies in the tools folder, out of sight of checks on the output folder.
    QString pidsPath() const { return m_tools.filePath(QStringLiteral("pids")); }

    // An ffmpeg that notes every output it is asked for and hands the run to the
    // real one, except run `failingRun`, which writes a little of its output and
    // ends as ffmpeg does when the disk fills under it.
    ToolLocator diskFullFFmpeg(int failingRun)
    {
        // The output is noted before the lines are counted, so run n sees n lines. With failingRun
        // 2 the first run counts 1 and goes to the real ffmpeg; the second counts 2, writes the
        // seven bytes of "partial", prints the disk-full errors and exits with 1.
        return scriptedFFmpeg(m_tools.path(),
                              QStringLiteral("for last; do :; done\n"
                                             "printf '%s\\n' \"$last\" >> '%1'\n"
                                             "if [ \"$(wc -l < '%1')\" -eq %2 ]; then\n"
                                             "  printf 'partial' > \"$last\"\n"
                                             "  echo 'av_interleaved_write_frame(): No space left on device' >&2\n"
                                             "  echo \"Error writing trailer of $last: No space left on device\" >&2\n"
                                             "  exit 1\n"
                                             "fi\n"
                                             "exec '%3' \"$@\"\n")
                                  .arg(outputsPath(), QString::number(failingRun), realFFmpeg()));
    }

    // The outputs the ffmpeg of diskFullFFmpeg was started for, in order.
    QStringList startedOutputs() const
    {
        // Gives an empty list when the script has not been started, because readAll then returns
        // no bytes.
        return QString::fromUtf8(readAll(outputsPath())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The file outlives a change of tools, so a test with several rounds has to remove it, or the
    // script's count would go on from the earlier round.
    QString outputsPath() const { return m_tools.filePath(QStringLiteral("outputs")); }

    // What the error card says of an output left incomplete by a full disk.
    static bool namesTheIncompleteOutput(const std::optional<QString> &error, const QString &output)
    {
        // The error must name the file and give the reason. No error at all gives false, so the
        // check also fails when the failure went unreported.
        return error && error->contains(QFileInfo(output).fileName())
               && error->contains(L10nRuntime::text(L10nKeys::Reason::diskFull));
    }

    // Cuts at the playhead, which is why it seeks first, and adds to the cuts already there. Three
    // new cuts in an uncut video make four segments: {3, 6, 9} gives 0–3, 3–6, 6–9 and 9–12 s. The
    // playhead ends at the start.
    void cutAt(const QList<double> &times)
    {
        for (double t : times) {
            store->seekTo(t);
            cuts->addCutPoint();
        }
        store->seekTo(0);
    }

    // Places outputs directly in the named folder below the test's own directory. Tests that want
    // a video, spec or group folder switch it on in the returned copy.
    ExportDestinationOptions options(const QString &folder) const
    {
        ExportDestinationOptions o;
        o.baseDirectory = m_dir.filePath(folder);
        o.appendVideoNameFolder = false;
        o.videoBaseName = QStringLiteral("clip");
        return o;
    }

    // Begins, confirms the options and waits until the run has ended.
    void exportAndWait(const std::function<void()> &begin, const QString &folder)
    {
        // Meant for requests whose preflight has nothing to ask, since it does not confirm a
        // sheet. An ASSERT that fails in here leaves just this helper, so the tests go on to check
        // the outcome themselves.
        begin();
        ASSERT_TRUE(exports->pendingRequest().has_value());
        exports->beginPreflight(options(folder));
        ASSERT_TRUE(waitIdle());
    }

    // The fixture's cut-point store writes its last edits as it goes; that must
    // happen while the clip's folder still exists, not recreate it afterwards.
    void TearDown() override
    {
        // The export store goes first because it still points at the cut-point store.
        exports.reset();
        cuts.reset();
    }

    // Looks at both flags, since planning comes before the run. It can be called right after
    // beginPreflight because the preparing flag is already up by then.
    bool waitIdle()
    {
        return AsyncTest::waitUntil([this] { return !exports->isExporting() && !exports->isPreparingExport(); },
                                    runBound);
    }

    // A non-empty frame means that a first progress report has arrived. With the endless script,
    // pid and partial output are then already on disk.
    bool waitRunning()
    {
        return AsyncTest::waitUntil([this] { return exports->isExporting() && !exports->progressState().frame.isEmpty(); },
                                    runBound);
    }

    // Holds the clip and the outputs. Scripts and their note files live in m_tools, so a listing
    // of an output folder shows nothing but outputs.
    QTemporaryDir m_dir;
    QTemporaryDir m_tools;
    QString m_source;
    VideoService m_videoService{systemTools()};
    MetadataService m_metadataService{systemTools()};
    // Declared after the services and before the users of the runner: members are destroyed in
    // reverse, so store and cut service are gone before the runner.
    std::unique_ptr<FFmpegRunner> m_runner;
    std::shared_ptr<CutService> m_cutService;
    std::unique_ptr<ExportStore> exports;
    // Counts calls of the callback that useTools installs, added up over all runs of a test.
    int m_broughtToFront = 0;
};

} // namespace

// --- Requests -------------------------------------------------------------------

TEST_F(ExportStoreTest, EntryPointsLeaveOnePendingRequest)
{
    // Leaves segments 0 to 3, so that one can be discarded and three remain.
    cutAt({3, 6, 9});
    cuts->setSegmentName(0, QStringLiteral("Intro"));
    cuts->setSegmentGroup(0, QStringLiteral("A"));
    cuts->setSegmentExportSettings(0, custom([](SegmentExportSettings &s) { s.size = 720; }));
    cuts->toggleDiscardSegment(2);

    exports->beginBatchExport();
    ASSERT_TRUE(exports->pendingRequest());
    // Copied so that it can still be compared after the store's request has been cancelled.
    const ExportRequest batch = *exports->pendingRequest();
    EXPECT_EQ(batch.kind, ExportRequestKind::batch());
    ASSERT_EQ(batch.items.size(), 3); // the discarded third segment is left out
    EXPECT_EQ(batch.items[0].segmentName, QStringLiteral("Intro"));
    EXPECT_EQ(batch.items[0].spec, (ExportSpecDescriptor{ExportSpecKey::oneOffCustom(720), 720}));
    EXPECT_EQ(batch.items[1].settings.type, ExportType::master); // no choice of its own
    // The number in a default name is the id plus one: id 1 reads as 2.
    EXPECT_EQ(batch.items[1].segmentName, L10n::text(L10nKey(QStringLiteral("message.defaultSegmentName")), {2}));
    // Position and id differ here, because the batch closes the gap left by the discarded id 2.
    EXPECT_EQ(batch.items[2].segmentId, 3);
    EXPECT_TRUE(batch.hasGroupedSegments);
    EXPECT_FALSE(batch.hasAudio);

    // While a request is pending no other begins replace it.
    exports->beginSegmentExport(1);
    exports->beginWholeAudioExport();
    EXPECT_EQ(exports->pendingRequest(), batch);
    exports->cancelPendingExport();
    EXPECT_FALSE(exports->pendingRequest());

    exports->beginSegmentExport(2); // discarded, but asked for by name
    ASSERT_TRUE(exports->pendingRequest());
    EXPECT_EQ(exports->pendingRequest()->kind, ExportRequestKind::segment(2));
    EXPECT_EQ(exports->pendingRequest()->items.size(), 1);
    exports->cancelPendingExport();

    // Asked on the segment with custom 720 settings, to show that an audio request ignores them
    // but keeps the segment's group.
    exports->beginSegmentAudioExport(0);
    ASSERT_TRUE(exports->pendingRequest());
    const ExportRequestItem audio = exports->pendingRequest()->items.value(0);
    EXPECT_EQ(audio.settings.type, ExportType::audio);
    EXPECT_EQ(audio.spec, (ExportSpecDescriptor{ExportSpecKey::type(ExportType::audio), std::nullopt}));
    EXPECT_TRUE(audio.isAudioOnly);
    EXPECT_TRUE(exports->pendingRequest()->hasAudio);
    EXPECT_TRUE(exports->pendingRequest()->hasGroupedSegments);
    exports->cancelPendingExport();

    exports->beginWholeAudioExport();
    ASSERT_TRUE(exports->pendingRequest());
    // The whole audio track is no segment's output, so the request has a kind and an id but no
    // items.
    EXPECT_TRUE(exports->pendingRequest()->items.isEmpty());
    EXPECT_NE(exports->pendingRequest()->id, batch.id);
    EXPECT_FALSE(exports->errorMessage());
}

// Each row arranges a state, calls one begin and names the message expected. The outcome must be a
// message and nothing else: no request, no run.
TEST_F(ExportStoreTest, RefusalsAreSaidAndNothingRuns)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        std::function<void()> begin;
        const char *key;
    };
    // The lambdas capture the fixture by reference and run inside the loop, after the state has
    // been put back, so no row sees the changes of another.
    const QList<Case> cases{
        {"every segment discarded", [&] { cutAt({4}); cuts->toggleDiscardSegment(0); cuts->toggleDiscardSegment(1); },
         [&] { exports->beginBatchExport(); }, "reason.noExportableSegments"},
        {"one whole-video segment kept as master", [] {}, [&] { exports->beginBatchExport(); },
         "segmentList.noExportableBatch"},
        {"a segment that does not exist", [] {}, [&] { exports->beginSegmentExport(5); }, "message.segmentNotFound"},
        {"the audio of a segment that does not exist", [] {}, [&] { exports->beginSegmentAudioExport(-1); },
         "message.segmentNotFound"},
        {"no video", [&] { store->closeVideo(); }, [&] { exports->beginWholeAudioExport(); }, "message.needVideo"},
        {"no video for a proxy", [&] { store->closeVideo(); }, [&] { exports->generateProxy(); }, "message.needVideo"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Also undoes what a row did before: closed videos are opened again, discarded segments
        // and cuts are dropped.
        cuts->resetState();
        openVideo(m_source);
        // Two rows in a row may expect the same text, so an old message must not be left to pass
        // the check.
        exports->dismissError();
        c.arrange();
        c.begin();
        EXPECT_EQ(exports->errorMessage(), text(c.key));
        EXPECT_FALSE(exports->pendingRequest());
        EXPECT_FALSE(exports->isExporting());
    }
    // A single whole-video segment with a choice of its own can be exported.
    cuts->resetState();
    openVideo(m_source);
    // The uncut video as master would just be a copy of the source; this is the state in which
    // beginBatchExport refuses above.
    EXPECT_FALSE(exports->isBatchExportAvailable());
    cuts->setSegmentExportSettings(0, custom([](SegmentExportSettings &) {}));
    EXPECT_TRUE(exports->isBatchExportAvailable());
}

// --- Runs -------------------------------------------------------------------------

TEST_F(ExportStoreTest, BatchRunEndsWithAReceiptThatMatchesTheDisk)
{
    // Segment 3 runs from 6 to 12 s and is discarded, so three files of two seconds each are
    // expected.
    cutAt({2, 4, 6});
    cuts->toggleDiscardSegment(3);
    exportAndWait([&] { exports->beginBatchExport(); }, QStringLiteral("out"));
    EXPECT_FALSE(exports->errorMessage()) << exports->errorMessage().value_or(QString()).toStdString();
    ASSERT_TRUE(exports->completionReceipt());
    ASSERT_TRUE(exports->lastResult());
    const ExportReceipt receipt = *exports->completionReceipt();
    ASSERT_EQ(receipt.items.size(), 3);
    // Result and receipt list the outputs in the same order, which lets the loop compare them by
    // index.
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
    // The total is summed from the files on disk, so the receipt cannot pass with sizes that were
    // merely estimated.
    EXPECT_EQ(receipt.outputSize, total);
    EXPECT_EQ(receipt.sourceSize, QFileInfo(m_source).size());
    // Stays true with a segment discarded: the batch has exported all that was kept.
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
    // ffmpeg is held back, so what the store shows at first cannot have come from the runner.
    useTools(gatedFFmpeg());
    cutAt({3, 6});
    struct Case {
        const char *name;
        std::function<void()> begin;
        int outputs;
    };
    // Two cuts give three segments: the batch has three outputs, the single segment one.
    const Case cases[] = {
        {"batch", [&] { exports->beginBatchExport(); }, 3},
        {"segment", [&] { exports->beginSegmentExport(1); }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Closes the gate again, or the second case would start ffmpeg at once.
        QFile::remove(m_tools.filePath(QStringLiteral("go")));
        QList<std::pair<int, int>> seen; // (current, total) while exporting
        // Hangs on both signals because either may fire first when a run starts; states seen while
        // not exporting are left out.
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
        // The first state shown must already be complete: (1, 3) for the batch and (1, 1) for the
        // segment, not zeros that are filled in later.
        EXPECT_EQ(seen.first(), std::make_pair(1, c.outputs));
        // Opens the gate after the first state has been checked, so the order of events does not
        // depend on how fast the machine is.
        ASSERT_TRUE(writeAll(m_tools.filePath(QStringLiteral("go")), "go"));
        ASSERT_TRUE(waitIdle());
        // The recorder writes into `seen`, which ends with this round, so it must be disconnected
        // before the next one.
        QObject::disconnect(a);
        QObject::disconnect(b);
        EXPECT_FALSE(exports->errorMessage()) << exports->errorMessage().value_or(QString()).toStdString();
        // The total must not change during the run, and the current number must not fall back
        // below one.
        for (const auto &[current, total] : std::as_const(seen)) {
            EXPECT_GE(current, 1);
            EXPECT_EQ(total, c.outputs);
        }
        // Clears the first case's receipt before the next one runs.
        exports->dismissCompletion();
    }
}

// A project saved before cuts near the ends were refused may hold a segment
// of no length, and two cuts may sit a hair apart: the batch writes nothing
// for such a segment and the preflight says so before the run.
TEST_F(ExportStoreTest, ASegmentShorterThanAFrameIsNamedByThePreflightAndNotWritten)
{
    // Cuts at 0, 3 and 3.01 s make four segments: id 0 from 0 to 0, id 1 from 0 to 3, id 2 lasting
    // 0.01 s, and id 3 to the end. The project is written as a file because the stores would not
    // accept the cut at 0.
    nlohmann::json segments = nlohmann::json::array();
    for (int id = 0; id < 4; ++id)
        segments.push_back({{"id", id}, {"isDiscarded", false}, {"videoExported", false}, {"audioExported", false}});
    const nlohmann::json project = {{"version", 3},          {"videoPath", m_source.toStdString()},
                                    {"segmentPrefix", ""},   {"cutPoints", {0.0, 3.0, 3.01}},
                                    {"segments", segments},  {"lastOpenedAt", "2025-03-01T08:15:30Z"},
                                    {"subtitlePointsOfInterest", nlohmann::json::array()}};
    // The folder for project data has to exist before the file is written into it.
    ASSERT_TRUE(QDir().mkpath(ProjectRepository::dataDirectory(m_source)));
    JsonFileWriter::write(ProjectRepository::projectFilePath(m_source), project);
    // A cut-point store that reads project files, with the export store on it.
    cuts = std::make_unique<CutPointStore>(store.get(), std::make_shared<ProjectRepository>());
    // Needed although the tools stay the same: the export store is still attached to the cut-point
    // store just replaced.
    useTools(systemTools());
    ASSERT_EQ(AsyncTest::run(cuts->loadProject()), ProjectLoadResult::loaded());
    ASSERT_EQ(cuts->cutSegments().size(), 4);

    // Alone, such a segment is refused at once.
    exports->beginSegmentExport(0);
    // Two refusals follow each other and the later message stays, hence the name of segment 2
    // below.
    exports->beginSegmentAudioExport(2);
    EXPECT_FALSE(exports->pendingRequest());
    EXPECT_EQ(exports->errorMessage(),
              L10n::text(L10nPlatformKeys::Export::shorterThanFrame, {cuts->segmentDisplayName(2)}));
    exports->dismissError();

    exports->beginBatchExport();
    ASSERT_TRUE(exports->pendingRequest());
    // The request splits the segments into items to write and items to leave out, so the preflight
    // can name what will be missing.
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
        // Issues come in the order of the skipped items: first id 0, then id 2.
        const qint64 id = skipped[i];
        // This severity informs without blocking, so the sheet can be confirmed below with nothing
        // adjusted.
        EXPECT_EQ(issues[i].severity, ExportPreflightSeverity::auto_);
        EXPECT_EQ(issues[i].segmentId, id);
        EXPECT_EQ(issues[i].message,
                  L10n::text(L10nPlatformKeys::Export::shorterThanFrame, {cuts->segmentDisplayName(int(id))}));
    }

    exports->confirmPreflight();
    // The sheet closes once the re-check has passed; waiting for idle straight away could look at
    // the store before the run has begun.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !exports->pendingPreflight() && !exports->isRecheckingPreflight(); },
                                     runBound));
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(exports->errorMessage()) << exports->errorMessage().value_or(QString()).toStdString();
    ASSERT_TRUE(exports->lastResult());
    EXPECT_EQ(exports->lastResult()->outputFiles.size(), 2);
    // Counting the files too shows that the skipped segments left nothing behind, not even an
    // empty file.
    EXPECT_EQ(filesBelow(m_dir.filePath(QStringLiteral("out"))).size(), 2);
    ASSERT_TRUE(exports->completionReceipt());
    EXPECT_EQ(exports->completionReceipt()->items.size(), 2);
}

// A video deleted or moved while open: the export says so, with its path,
// instead of reporting that ffprobe could not read it.
TEST_F(ExportStoreTest, ExportingAVideoThatWasMovedAwaySaysItIsMissing)
{
    cutAt({3});
    // Moved after opening, so the store still holds the old path and the request itself can be
    // made; the loss shows up after the options are confirmed.
    ASSERT_TRUE(QFile::rename(m_source, m_dir.filePath(QStringLiteral("elsewhere.mp4"))));
    exportAndWait([&] { exports->beginBatchExport(); }, QStringLiteral("out"));
    // The expected text is built from the same error with the same path, which keeps the check
    // independent of the language.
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
    // The plan is made from the same request and options as the run, so it tells beforehand which
    // folder the second output will go to.
    const ExportDestinationPlan plan =
        AsyncTest::run(exports->makeDestinationPreview(*exports->pendingRequest(), grouped)).plan;
    const QString groupFolder = plan.directories.value(1);
    // If both outputs shared a folder, blocking it would also hit the first one and the test would
    // show nothing.
    ASSERT_NE(groupFolder, plan.directories.value(0));

    // While the first output is written, a file takes the second's folder.
    bool blocked = false;
    // The connection ends with this object, before the locals that the lambda refers to are gone.
    QObject context;
    QObject::connect(exports.get(), &ExportStore::progressStateChanged, &context, [&] {
        // Output index 1 is the first output. The flag makes the block happen once, though
        // progress is reported many times.
        if (blocked || exports->progressState().segmentOutputIndex != 1)
            return;
        blocked = true;
        // Opening for writing creates a plain file at the folder's path, so the folder can no
        // longer be created there.
        QFile blocker(groupFolder);
        EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
    });
    exports->beginPreflight(grouped);
    ASSERT_TRUE(waitIdle());
    // Guards against a false pass: without a progress report for the first output nothing would
    // have been blocked.
    ASSERT_TRUE(blocked);

    // One output lost to its folder is listed in the receipt; it is not an error of the whole run.
    EXPECT_FALSE(exports->errorMessage()) << exports->errorMessage().value_or(QString()).toStdString();
    ASSERT_TRUE(exports->lastResult());
    ASSERT_TRUE(exports->completionReceipt());
    const ExportReceipt receipt = *exports->completionReceipt();
    ASSERT_EQ(exports->lastResult()->outputFiles.size(), 2);
    ASSERT_EQ(receipt.items.size(), 2);
    EXPECT_EQ(receipt.items[0].name, cuts->segmentDisplayName(0));
    // The lists of finished outputs have no gap, so index 1 is segment 2, while segment 1 is among
    // the failed items.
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

// GetParam() picks one row of the table. The row's begin is called three times into the same
// folder: to create the file, to refuse replacing it and to replace it.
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
    // Bytes that no export would produce, so it is plain to see whether the file was touched.
    const QByteArray users = "the user's own bytes";
    const Case &c = cases.at(GetParam());
    SCOPED_TRACE(c.name);
    const QString folder = QStringLiteral("out");
    exportAndWait(c.begin, folder);
    ASSERT_TRUE(exports->lastResult());
    // The first run tells the name of the output; overwriting that file with known bytes then
    // plays the part of a user's file.
    const QString written = exports->lastResult()->outputFiles.value(0);
    ASSERT_TRUE(QFileInfo::exists(written));
    ASSERT_TRUE(writeAll(written, users));

    // Again into the same folder: a question, no error, the file untouched.
    exportAndWait(c.begin, folder);
    // The question ends the attempt: the store is idle, with a candidate instead of an error or a
    // receipt.
    ASSERT_TRUE(exports->overwriteCandidate());
    EXPECT_EQ(exports->overwriteCandidate()->filePath, written);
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
    // Confirming starts the run at once. The second call finds no candidate and must not start
    // another.
    EXPECT_TRUE(exports->isExporting());
    exports->confirmOverwrite(); // nothing pending any more
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(exports->errorMessage()) << exports->errorMessage().value_or(QString()).toStdString();
    EXPECT_TRUE(exports->completionReceipt());
    EXPECT_NE(readAll(written), users);
    EXPECT_GT(QFileInfo(written).size(), users.size());
}

// The end of Range is exclusive, so 0 to 3 match the four rows. A new row needs a higher end to be
// run at all.
INSTANTIATE_TEST_SUITE_P(Kinds, ExportStoreOverwriteTest, ::testing::Range(0, 4));

TEST_F(ExportStoreTest, CancelMidRunStopsFFmpegAndLeavesNoFileNorError)
{
    useTools(endlessFFmpeg());
    cutAt({3});
    cuts->setSegmentExportSettings(0, custom([](SegmentExportSettings &) {}));
    exports->beginSegmentExport(0);
    exports->beginPreflight(options(QStringLiteral("out")));
    ASSERT_TRUE(waitRunning());
    // The script has written its partial output before reporting progress, so one file must be
    // there. This makes the later check for an empty folder mean something.
    const QStringList partial = filesBelow(m_dir.filePath(QStringLiteral("out")));
    ASSERT_EQ(partial.size(), 1); // the output being written

    exports->cancelExport();
    // The store lets go of the run at once, while ffmpeg is stopped and the file removed in the
    // background; hence the two waits that follow.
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
    // Starts while the cancelled ffmpeg is still alive, so the end of the first run arrives in the
    // middle of the second.
    exports->generateProxy();
    ASSERT_TRUE(exports->isExporting());
    ASSERT_TRUE(store->isGeneratingProxy());
    // The cancelled run has ended once its output is gone.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return filesBelow(m_dir.filePath(QStringLiteral("out"))).isEmpty(); },
                                     runBound));
    // When the old run ends, it must not clear the flags or report an error, because by now they
    // belong to the proxy run.
    EXPECT_TRUE(exports->isExporting());
    EXPECT_TRUE(store->isGeneratingProxy());
    EXPECT_FALSE(exports->errorMessage());
    exports->cancelExport();
    EXPECT_FALSE(store->isGeneratingProxy());
    // The pids file may name the ffmpeg of both runs, and the check waits for all it lists.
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
    // The signal goes straight to the process, past the store, so the store cannot take the end
    // for a cancel of its own.
    ASSERT_EQ(::kill(pid_t(pids.first().toInt()), SIGKILL), 0);
    ASSERT_TRUE(waitIdle());
    // The partial file exists at this point, so a store that judged by the output alone might call
    // the run finished.
    EXPECT_TRUE(exports->errorMessage());
    EXPECT_FALSE(exports->completionReceipt());
    EXPECT_FALSE(exports->completionMessage());
    EXPECT_FALSE(cuts->segments()[0].videoExported);
}

TEST_F(ExportStoreTest, AFullDiskEndsTheRunAndTheErrorNamesTheIncompleteOutput)
{
    // The reason for a full disk is matched as text, so the language is fixed for the test and
    // restored afterwards.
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
        // The script counts the lines of this file. With lines left from the batch round, the next
        // failing run would no longer be number 1.
        QFile::remove(outputsPath());
        // Comes before arrange, as it replaces the export store that the begin lambdas reach
        // through the fixture.
        useTools(diskFullFFmpeg(c.failingRun));
        c.arrange();
        // A folder of its own per round ("full1", "full2" and so on) keeps files from earlier
        // rounds from raising the overwrite question.
        const QString folder = QStringLiteral("full%1").arg(++round);
        ExportRequest request;
        // The request is copied between begin and preflight, because the store has dropped it by
        // the time the run has ended.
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
        // Everything started before the failing output was finished: one file in the batch round,
        // none in the others.
        const QStringList finished = started.mid(0, started.size() - 1);
        for (const QString &output : finished) {
            EXPECT_TRUE(QFileInfo::exists(output));
            // Seven is the length of "partial", the stub of the failing run, so a larger file
            // comes from the real ffmpeg.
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
            // The batch finishes its outputs in segment order, so one finished file means that
            // segment 0 is marked and 1 and 2 are not. In the other rounds nothing is marked.
            const bool written = i < finished.size();
            EXPECT_EQ(segments[i].videoExported, written);
            EXPECT_EQ(segments[i].audioExported, written);
        }
        // Beside the error, the outputs that were written and those that were not.
        if (finished.isEmpty()) {
            // With nothing finished there is nothing to list beside the error, so no failure
            // receipt is made.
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
        // The output that failed and the one that never started are both listed, with the same
        // text saying that the run stopped.
        EXPECT_EQ(receipt.failedItems, (QList<ExportReceipt::FailedItem>{{request.items[1].displayName, stopped},
                                                                          {request.items[2].displayName, stopped}}));
        exports->dismissError();
        // Dismissing the error also drops the receipt shown with it.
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
    // MNT_DETACH takes the mount away even if something still uses it. The guard runs when the
    // test body ends, before the temporary folder above the mount point is removed.
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH); });
    const auto language = LocalizationStore::shared().selection();
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    const auto restore = qScopeGuard([&] { LocalizationStore::shared().setSelection(language); });

    // The real ffmpeg, each output it is started for noted.
    useTools(scriptedFFmpeg(m_tools.path(), QStringLiteral("for last; do :; done\n"
                                                           "printf '%s\\n' \"$last\" >> '%1'\n"
                                                           "exec '%2' \"$@\"\n")
                                                .arg(outputsPath(), realFFmpeg())));
    // Three segments, so that a run which went on after the first failure would show up as a
    // second started output.
    cutAt({2, 4});
    // The folder name is that of the mount point, so the outputs land on the 16 KB file system.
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
    // Without a sheet to show, the request is used up at once and planning goes on in the
    // background.
    ASSERT_FALSE(exports->pendingRequest());
    exports->generateProxy(); // not beside an export being prepared
    EXPECT_FALSE(store->isGeneratingProxy());
    EXPECT_FALSE(exports->isExporting());
    // The run does not exist yet, so this cancel has to reach the planning itself.
    exports->cancelExport();
    EXPECT_FALSE(exports->isPreparingExport());
    // A later run into another folder ends after the cancelled planning did.
    exportAndWait([&] { exports->beginSegmentAudioExport(1); }, QStringLiteral("later"));
    // The later run gives the cancelled planning time to come to an end, so the empty folder below
    // is not merely a matter of looking too early.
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
    // The batch is under way but ffmpeg is held at the gate, so the video can be switched with no
    // output written.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return exports->isExporting(); }, runBound));
    const QString other = copyClip(hdClip(), m_dir.path(), QStringLiteral("other.mp4"));
    openVideo(other);
    ASSERT_EQ(store->videoPath(), other);
    // Released after the switch, so that all three outputs finish while another video is open.
    ASSERT_TRUE(writeAll(m_tools.filePath(QStringLiteral("go")), "go"));
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(exports->errorMessage());
    ASSERT_TRUE(exports->lastResult());
    EXPECT_EQ(exports->lastResult()->outputFiles.size(), 3);
    // These segments belong to the new video. The ids of the old run may well exist here too, and
    // marking them would call segments exported that never were.
    for (const SegmentProperties &segment : cuts->segments()) {
        EXPECT_FALSE(segment.videoExported);
        EXPECT_FALSE(segment.audioExported);
    }
}

TEST_F(ExportStoreTest, ProxyRunsSwitchPlaybackAndAnnounceOnlyFromTheBackground)
{
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "in the background" : "in the foreground");
        // The first round leaves the proxy playing; going back to the original gives the second
        // round the same start.
        store->switchToOriginalVideo();
        exports->generateProxy();
        ASSERT_TRUE(exports->isExporting());
        EXPECT_TRUE(exports->isGeneratingProxy());
        // Hidden after the start, while the run is going on; this is what makes it a background
        // run.
        if (hidden)
            exports->hideProgressWindow();
        ASSERT_TRUE(waitIdle());
        EXPECT_FALSE(exports->errorMessage()) << exports->errorMessage().value_or(QString()).toStdString();
        EXPECT_FALSE(store->isGeneratingProxy());
        ASSERT_TRUE(store->proxyVideoPath());
        EXPECT_TRUE(QFileInfo::exists(*store->proxyVideoPath()));
        EXPECT_TRUE(store->isUsingProxy());
        EXPECT_TRUE(exports->lastResult());
        // A proxy is no export of segments: it leaves a result but no receipt.
        EXPECT_FALSE(exports->completionReceipt());
        EXPECT_FALSE(exports->isProgressWindowHidden());
        // The message appears for the hidden run alone, as someone watching the progress window
        // needs no announcement.
        EXPECT_EQ(exports->completionMessage().has_value(), hidden);
        // The counter is not reset between rounds: it is 0 after the foreground run and 1 after
        // the background one.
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
    // Opening succeeds in spite of the content, as the probe answer is scripted; the file is first
    // read when the proxy is made.
    openVideo(broken);
    exports->generateProxy();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(exports->errorMessage());
    EXPECT_FALSE(store->isGeneratingProxy());
    EXPECT_FALSE(store->isUsingProxy());
}

// --- Preflight flow -----------------------------------------------------------------

TEST_F(ExportStoreTest, PreflightWarnsThenRunsAfterTheRecheck)
{
    cutAt({3});
    // An upscale warning: the sheet opens; cancelling it keeps the options sheet.
    cuts->setSegmentExportSettings(0, custom([](SegmentExportSettings &s) { s.size = 1440; }));
    exports->beginSegmentExport(0);
    exports->beginPreflight(options(QStringLiteral("out")));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return exports->pendingPreflight().has_value(); }, runBound));
    EXPECT_EQ(exports->pendingPreflight()->issues.size(), 1);
    EXPECT_EQ(exports->pendingPreflight()->issues.value(0).severity, ExportPreflightSeverity::warning);
    EXPECT_TRUE(exports->pendingPreflight()->unresolvedBlockingIssues().isEmpty());
    exports->cancelPreflight();
    EXPECT_FALSE(exports->pendingPreflight());
    ASSERT_TRUE(exports->pendingRequest());

    // Cancelled while analysing: the result is dropped and nothing runs.
    exports->beginPreflight(options(QStringLiteral("out")));
    // Checked right after the call: the cancel below is of use just while the analysis is still
    // running.
    EXPECT_TRUE(exports->isPreparingExport());
    exports->cancelPendingExport();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !exports->isPreparingExport(); }, runBound));
    EXPECT_FALSE(exports->pendingPreflight());
    EXPECT_FALSE(exports->isExporting());

    // Continue with the warning: re-checked, then exported.
    cuts->setSegmentExportSettings(0, custom([](SegmentExportSettings &s) {
        s.size = 1440;
        // The fastest preset keeps this real upscaling encode short, as does the cut at 1 s below.
        s.preset = EncoderPreset::ultrafast;
    }));
    // Segment 0 shrinks from 0–3 s to 0–1 s and must still raise the warning.
    cutAt({1});
    exports->beginSegmentExport(0);
    exports->beginPreflight(options(QStringLiteral("out")));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return exports->pendingPreflight().has_value(); }, runBound));
    // Confirming does not export straight away: the settings are analysed once more, in case they
    // changed while the sheet was open.
    exports->confirmPreflight();
    EXPECT_TRUE(exports->isRecheckingPreflight());
    exports->confirmPreflight(); // while re-checking: nothing
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !exports->isRecheckingPreflight(); }, runBound));
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(exports->pendingPreflight());
    EXPECT_FALSE(exports->pendingRequest());
    EXPECT_FALSE(exports->errorMessage()) << exports->errorMessage().value_or(QString()).toStdString();
    ASSERT_TRUE(exports->completionReceipt());
    EXPECT_EQ(exports->completionReceipt()->items.size(), 1);
    EXPECT_TRUE(cuts->segments()[0].videoExported);
}

TEST_F(ExportStoreTest, BlockingIssueWaitsForTheSegmentToBeAdjusted)
{
    cutAt({2, 4});
    // Overrides the version 2 set by custom(); this alone makes the segment blocking.
    cuts->setSegmentExportSettings(1, custom([](SegmentExportSettings &s) { s.paramVersion = 1; }));
    exports->beginBatchExport();
    exports->beginPreflight(options(QStringLiteral("out")));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return exports->pendingPreflight().has_value(); }, runBound));
    ASSERT_EQ(exports->pendingPreflight()->unresolvedBlockingIssues().size(), 1);
    // The batch has three items, but the issue carries the id of the segment at fault, which is
    // what later calls refer to.
    EXPECT_EQ(exports->pendingPreflight()->issues.value(0).segmentId, 1);

    exports->confirmPreflight(); // inert while blocked
    EXPECT_FALSE(exports->isRecheckingPreflight());

    // Marked adjusted without a real change: the re-check finds it again.
    const QUuid id = exports->pendingPreflight()->id;
    // Takes a segment id and marks its issue as adjusted. That is enough to allow a confirm; the
    // re-check decides whether it was true.
    exports->notePreflightSettingsChanged(1);
    EXPECT_EQ(exports->pendingPreflight()->adjustedCount(), 1);
    exports->confirmPreflight();
    ASSERT_TRUE(exports->isRecheckingPreflight());
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !exports->isRecheckingPreflight(); }, runBound));
    ASSERT_TRUE(exports->pendingPreflight());
    // The sheet stays the same one, with the false mark taken back, so the issue blocks again.
    EXPECT_EQ(exports->pendingPreflight()->id, id);
    EXPECT_EQ(exports->pendingPreflight()->adjustedCount(), 0);
    EXPECT_FALSE(exports->isExporting());

    // A real fix: back to master; the refreshed request is what runs.
    cuts->setSegmentExportSettings(1, std::nullopt);
    exports->notePreflightSettingsChanged(1);
    // The pending request has picked up the change before the confirm; otherwise the run would use
    // the settings from when the batch began.
    EXPECT_EQ(exports->pendingRequest()->items.value(1).settings.type, ExportType::master);
    exports->confirmPreflight();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !exports->isRecheckingPreflight(); }, runBound));
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(exports->errorMessage()) << exports->errorMessage().value_or(QString()).toStdString();
    ASSERT_TRUE(exports->completionReceipt());
    EXPECT_EQ(exports->completionReceipt()->items.size(), 3);
}

TEST_F(ExportStoreTest, DestinationPreviewFilesOutputsBySpecUnderTheVideoFolder)
{
    EXPECT_EQ(exports->defaultBaseDirectory(), QFileInfo(m_source).absolutePath());
    EXPECT_EQ(exports->videoBaseName(), QStringLiteral("clip"));
    // Segments 0 and 1 will share the custom size and segment 2 remains master, which gives two
    // kinds of folder for three outputs.
    cutAt({3, 6});
    cuts->setSegmentExportSettings(0, custom([](SegmentExportSettings &s) { s.size = 720; }));
    cuts->setSegmentExportSettings(1, custom([](SegmentExportSettings &s) { s.size = 720; }));
    exports->beginBatchExport();
    ASSERT_TRUE(exports->pendingRequest());
    ExportDestinationOptions o = options(QStringLiteral("out"));
    o.appendVideoNameFolder = true;
    o.organizeBySpec = true;
    const ExportDestinationPreview preview =
        AsyncTest::run(exports->makeDestinationPreview(*exports->pendingRequest(), o));
    // With the video folder switched on, the root is "out/clip" and the spec folders lie below it.
    const QString root = QDir(m_dir.filePath(QStringLiteral("out"))).filePath(QStringLiteral("clip"));
    EXPECT_EQ(preview.plan.rootDirectory, root);
    // Two segments share one custom spec folder; the master one has its own.
    EXPECT_TRUE(preview.specFolderNames.contains(ExportSpecKey::oneOffCustom(720)));
    EXPECT_TRUE(preview.specFolderNames.contains(ExportSpecKey::type(ExportType::master)));
    EXPECT_EQ(preview.plan.directories.value(0), preview.plan.directories.value(1));
    EXPECT_NE(preview.plan.directories.value(0), preview.plan.directories.value(2));
    EXPECT_TRUE(preview.plan.directories.value(2).startsWith(root + QLatin1Char('/')));
    // The preview names a shared folder once: two entries for three outputs.
    EXPECT_EQ(preview.plan.previewRelativeDirectories.size(), 2);
}
