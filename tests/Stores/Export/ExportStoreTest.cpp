/*
 * Tests how the export store turns a command into a pending request, and how that request passes
 * the preflight before it runs. A test shapes segments through `cuts`, calls a begin method on
 * `exports`, then reads the pending request, the error message or the destination preview. The
 * preflight tests go further: beginPreflight analyses in the background, the sheet is confirmed or
 * cancelled, and the re-check decides whether the run starts. Order matters, since a pending
 * request blocks the next begin until it is cancelled or used up by a run.
 */
#include "Stores/Export/ExportStoreFixture.h"

#include "Localization/L10n.h"

using namespace ExportStoreTesting;

// --- Requests -------------------------------------------------------------------

TEST_F(ExportStoreTest, EntryPointsLeaveOnePendingRequest)
{
    // Three cuts make four segments with ids 0 to 3; discarding id 2 below leaves 0, 1 and 3 for
    // the batch.
    cutAt({3, 6, 9});
    cuts->setSegmentName(0, QStringLiteral("Intro"));
    cuts->setSegmentGroup(0, QStringLiteral("A"));
    cuts->setSegmentExportSettings(0, custom([](SegmentExportSettings &s) { s.size = 720; }));
    cuts->toggleDiscardSegment(2);

    exports->beginBatchExport();
    ASSERT_TRUE(exports->pendingRequest());
    // A copy, because the store's own request is cancelled further down while this one is still
    // needed for comparing.
    const ExportRequest batch = *exports->pendingRequest();
    EXPECT_EQ(batch.kind, ExportRequestKind::batch());
    ASSERT_EQ(batch.items.size(), 3); // the discarded third segment is left out
    EXPECT_EQ(batch.items[0].segmentName, QStringLiteral("Intro"));
    EXPECT_EQ(batch.items[0].spec, (ExportSpecDescriptor{ExportSpecKey::oneOffCustom(720), 720}));
    EXPECT_EQ(batch.items[1].settings.type, ExportType::master); // no choice of its own
    // The default name counts from one, so the segment with id 1 is shown as number 2.
    EXPECT_EQ(batch.items[1].segmentName, L10n::text(L10nKey(QStringLiteral("message.defaultSegmentName")), {2}));
    // Item index and segment id part ways after a discarded segment: index 2 holds id 3.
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

    exports->beginSegmentAudioExport(0);
    ASSERT_TRUE(exports->pendingRequest());
    // Segment 0 still has its custom 720 setting, yet an audio request replaces it with the audio
    // type and a spec without a size.
    const ExportRequestItem audio = exports->pendingRequest()->items.value(0);
    EXPECT_EQ(audio.settings.type, ExportType::audio);
    EXPECT_EQ(audio.spec, (ExportSpecDescriptor{ExportSpecKey::type(ExportType::audio), std::nullopt}));
    EXPECT_TRUE(audio.isAudioOnly);
    EXPECT_TRUE(exports->pendingRequest()->hasAudio);
    EXPECT_TRUE(exports->pendingRequest()->hasGroupedSegments);
    exports->cancelPendingExport();

    exports->beginWholeAudioExport();
    ASSERT_TRUE(exports->pendingRequest());
    // The whole-audio request belongs to no segment, so code that reads items must cope with an
    // empty list here.
    EXPECT_TRUE(exports->pendingRequest()->items.isEmpty());
    EXPECT_NE(exports->pendingRequest()->id, batch.id);
    EXPECT_FALSE(exports->errorMessage());
}

// Runs a table of begins that must be refused. A refusal shows as a message, with no pending
// request and no run.
TEST_F(ExportStoreTest, RefusalsAreSaidAndNothingRuns)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        std::function<void()> begin;
        const char *key;
    };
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
        // A case may have closed the video or discarded segments, so cuts, video and error are all
        // put back before the next one is arranged.
        cuts->resetState();
        openVideo(m_source);
        // Without this, a message left by the previous case could satisfy the check, as some cases
        // expect the same key.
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
    EXPECT_FALSE(exports->isBatchExportAvailable());
    // An empty edit is enough: the custom type itself counts as a choice, whatever its values are.
    cuts->setSegmentExportSettings(0, custom([](SegmentExportSettings &) {}));
    EXPECT_TRUE(exports->isBatchExportAvailable());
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
    // The two segments come from one cut, but the request names segment 0 alone, so a single issue
    // is expected.
    EXPECT_EQ(exports->pendingPreflight()->issues.size(), 1);
    EXPECT_EQ(exports->pendingPreflight()->issues.value(0).severity, ExportPreflightSeverity::warning);
    EXPECT_TRUE(exports->pendingPreflight()->unresolvedBlockingIssues().isEmpty());
    exports->cancelPreflight();
    EXPECT_FALSE(exports->pendingPreflight());
    ASSERT_TRUE(exports->pendingRequest());

    // Cancelled while analysing: the result is dropped and nothing runs.
    exports->beginPreflight(options(QStringLiteral("out")));
    // The preparing flag must be up as soon as beginPreflight returns; the cancel below is meant
    // to land while the analysis is still going on.
    EXPECT_TRUE(exports->isPreparingExport());
    exports->cancelPendingExport();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !exports->isPreparingExport(); }, runBound));
    EXPECT_FALSE(exports->pendingPreflight());
    EXPECT_FALSE(exports->isExporting());

    // Continue with the warning: re-checked, then exported.
    cuts->setSegmentExportSettings(0, custom([](SegmentExportSettings &s) {
        s.size = 1440;
        s.preset = EncoderPreset::ultrafast;
    }));
    // Splits the first segment again at 1 s, so that segment 0 now runs from 0 to 1 s and the real
    // encode has little to do.
    cutAt({1});
    exports->beginSegmentExport(0);
    exports->beginPreflight(options(QStringLiteral("out")));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return exports->pendingPreflight().has_value(); }, runBound));
    exports->confirmPreflight();
    EXPECT_TRUE(exports->isRecheckingPreflight());
    exports->confirmPreflight(); // while re-checking: nothing
    // Two waits follow each other: the re-check ends first, then the export it has let through.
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
    // Segments 0 to 2, of which the middle one alone gets settings that block.
    cutAt({2, 4});
    // The old parameter version is what blocks here; the other fields stay as custom() sets them.
    cuts->setSegmentExportSettings(1, custom([](SegmentExportSettings &s) { s.paramVersion = 1; }));
    exports->beginBatchExport();
    exports->beginPreflight(options(QStringLiteral("out")));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return exports->pendingPreflight().has_value(); }, runBound));
    ASSERT_EQ(exports->pendingPreflight()->unresolvedBlockingIssues().size(), 1);
    EXPECT_EQ(exports->pendingPreflight()->issues.value(0).segmentId, 1);

    exports->confirmPreflight(); // inert while blocked
    EXPECT_FALSE(exports->isRecheckingPreflight());

    // Marked adjusted without a real change: the re-check finds it again.
    const QUuid id = exports->pendingPreflight()->id;
    // The argument is the segment's id. The call marks the issue as adjusted, which unblocks
    // confirming but does not prove that anything changed.
    exports->notePreflightSettingsChanged(1);
    EXPECT_EQ(exports->pendingPreflight()->adjustedCount(), 1);
    exports->confirmPreflight();
    ASSERT_TRUE(exports->isRecheckingPreflight());
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !exports->isRecheckingPreflight(); }, runBound));
    ASSERT_TRUE(exports->pendingPreflight());
    // The same id means the sheet already open is kept and its adjusted mark withdrawn, rather
    // than a new sheet being opened.
    EXPECT_EQ(exports->pendingPreflight()->id, id);
    EXPECT_EQ(exports->pendingPreflight()->adjustedCount(), 0);
    EXPECT_FALSE(exports->isExporting());

    // A real fix: back to master; the refreshed request is what runs.
    cuts->setSegmentExportSettings(1, std::nullopt);
    exports->notePreflightSettingsChanged(1);
    // Noting the change also refreshes the pending request from the cut store; without that, the
    // run would still use the settings taken when the batch began.
    EXPECT_EQ(exports->pendingRequest()->items.value(1).settings.type, ExportType::master);
    exports->confirmPreflight();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !exports->isRecheckingPreflight(); }, runBound));
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(exports->errorMessage()) << exports->errorMessage().value_or(QString()).toStdString();
    ASSERT_TRUE(exports->completionReceipt());
    EXPECT_EQ(exports->completionReceipt()->items.size(), 3);
}

// The master copies' folder, a chip of the export sheet, names the container
// they are written in: a Matroska or MPEG-TS source is copied into MP4, a MOV
// into MOV.
TEST_F(ExportStoreTest, TheMasterFolderNamesTheContainerWritten)
{
    // Pairs of source file name and expected folder. The upper-case suffix checks that the choice
    // does not depend on letter case.
    const QList<std::pair<const char *, const char *>> cases{
        {"other.mkv", "mp4"}, {"other.ts", "mp4"}, {"other.MOV", "mov"}, {"other.mp4", "mp4"}};
    for (const auto &[fileName, folder] : cases) {
        SCOPED_TRACE(fileName);
        const QString source = copyClip(hdClip(), m_dir.path(), QString::fromLatin1(fileName));
        ASSERT_FALSE(source.isEmpty());
        // The probe's answer is scripted, so the format is set by hand from the suffix:
        // "other.MOV" reports "mov".
        VideoInfo info = ScriptedProbe::info(source, 12);
        info.format = QFileInfo(source).suffix().toLower();
        info.codecName = QStringLiteral("h264");
        info.audioCodecName = QStringLiteral("aac");
        probes.set(source, {info});
        AsyncTest::run(store->loadVideo(source));
        player->reportStatus(PlayerBackend::ItemStatus::readyToPlay, 12);
        // A cut is needed, because a batch of one whole-video segment kept as master is refused.
        cutAt({3});
        exports->beginBatchExport();
        ASSERT_TRUE(exports->pendingRequest());
        ExportDestinationOptions o = options(QStringLiteral("out"));
        o.organizeBySpec = true;
        const ExportDestinationPreview preview =
            AsyncTest::run(exports->makeDestinationPreview(*exports->pendingRequest(), o));
        EXPECT_EQ(preview.specFolderNames.value(ExportSpecKey::type(ExportType::master)), QString::fromLatin1(folder));
        // The next round's begin would be ignored if this request were still pending.
        exports->cancelPendingExport();
    }
}

TEST_F(ExportStoreTest, DestinationPreviewFilesOutputsBySpecUnderTheVideoFolder)
{
    EXPECT_EQ(exports->defaultBaseDirectory(), QFileInfo(m_source).absolutePath());
    EXPECT_EQ(exports->videoBaseName(), QStringLiteral("clip"));
    // Gives three segments: 0 and 1 get the same custom size, 2 stays a master copy.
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
    // The expected root is the chosen folder plus the video's base name, here "out/clip", because
    // appendVideoNameFolder is on.
    const QString root = QDir(m_dir.filePath(QStringLiteral("out"))).filePath(QStringLiteral("clip"));
    EXPECT_EQ(preview.plan.rootDirectory, root);
    // Two segments share one custom spec folder; the master one has its own.
    EXPECT_TRUE(preview.specFolderNames.contains(ExportSpecKey::oneOffCustom(720)));
    EXPECT_TRUE(preview.specFolderNames.contains(ExportSpecKey::type(ExportType::master)));
    // Directories follow the order of the request's items, so entries 0 and 1 are the two custom
    // segments and 2 is the master.
    EXPECT_EQ(preview.plan.directories.value(0), preview.plan.directories.value(1));
    EXPECT_NE(preview.plan.directories.value(0), preview.plan.directories.value(2));
    EXPECT_TRUE(preview.plan.directories.value(2).startsWith(root + QLatin1Char('/')));
    // Three outputs but two entries: a folder shared by several outputs is listed once.
    EXPECT_EQ(preview.plan.previewRelativeDirectories.size(), 2);
}
