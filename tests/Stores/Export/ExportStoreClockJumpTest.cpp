/*
 * Replaces the fixture's video store with one whose frame index holds a clock jump, then begins
 * four exports in turn over the same stores. Each must halt after its preflight with the jump's
 * message among the issues and nothing running. The stores are linked by raw pointers, so the
 * dependents go first and come back last.
 */
#include "Stores/Export/ExportStoreFixture.h"

#include "Services/Export/ExportPreflightChecks.h"

using namespace ExportStoreTesting;

// Of a video whose clock jumps back only what comes before the jump is on
// the timeline and in any output: every export says so before it runs, the
// whole file's sound as much as the segments.
namespace {

class ExportStoreClockJumpTest : public ExportStoreTest
{
protected:
    void SetUp() override
    {
        ExportStoreTest::SetUp();
        // The video store again, its frames running to 4.96 s and then
        // starting over.
        exports.reset();
        cuts.reset();
        QList<double> times;
        // 125 frames 0.04 s apart: the last is 124 * 0.04 = 4.96, where the jump is set.
        for (int n = 0; n < 125; ++n)
            times.append(n * 0.04);
        m_index = std::make_shared<const VideoFrameIndex>(times, VideoFrameIndex::Jump{4.96, -1});
        auto backend = std::make_unique<FakePlayerBackend>();
        player = backend.get();
        VideoStore::Options options;
        options.scrubTimer = std::make_unique<ManualDelayTimer>();
        // Every load gets this same index, whatever the path; the capture shares ownership of it.
        options.frames = [index = m_index](QString, VideoInfo,
                                           CancellationToken) -> QCoro::Task<VideoFrameService::Frames> {
            co_return VideoFrameService::Frames{index, nullptr};
        };
        store = std::make_unique<VideoStore>(probes.probe(), std::move(backend), std::move(options));
        cuts = std::make_unique<CutPointStore>(store.get());
        openVideo(m_source);
        // The index arrives with the load's asynchronous work, so no test may start before it is
        // there.
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return store->frameIndex() != nullptr; }, runBound));
        useTools(systemTools());
    }

    std::shared_ptr<const VideoFrameIndex> m_index;
};

} // namespace

TEST_F(ExportStoreClockJumpTest, EveryExportWarnsOfTheJumpBeforeItRuns)
{
    const std::optional<ExportPreflightIssue> jump = ExportPreflightChecks::clockJumpIssue(m_index.get());
    ASSERT_TRUE(jump);
    // Segment 0 ends at 2 s, well before the jump, and must still warn.
    cutAt({2});
    const struct {
        const char *what;
        std::function<void()> begin;
    } exportsOf[] = {
        {"the whole file's sound", [&] { exports->beginWholeAudioExport(); }},
        {"a segment's sound", [&] { exports->beginSegmentAudioExport(0); }},
        {"a segment", [&] { exports->beginSegmentExport(0); }},
        {"every segment", [&] { exports->beginBatchExport(); }},
    };
    for (const auto &each : exportsOf) {
        SCOPED_TRACE(each.what);
        each.begin();
        ASSERT_TRUE(exports->pendingRequest());
        exports->beginPreflight(options(QStringLiteral("out")));
        ASSERT_TRUE(waitIdle());
        // Idle with a preflight still pending means the export is held at its issues.
        ASSERT_TRUE(exports->pendingPreflight());
        EXPECT_FALSE(exports->isExporting());
        QStringList messages;
        for (const ExportPreflightIssue &issue : exports->pendingPreflight()->issues)
            messages.append(issue.message);
        EXPECT_TRUE(messages.contains(jump->message)) << messages.join(u'\n').toStdString();
        // Drops the held export so that the next round starts from none.
        exports->cancelPendingExport();
    }
}
