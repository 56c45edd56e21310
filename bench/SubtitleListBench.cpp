// The subtitle side of the open video with 10,000 cues: finding the cue under
// the playhead (targets: < 1 µs per call amortised, < 1 ms for the slowest
// call), the search and grouping of the list over 100 segments (target
// < 10 ms), the panel's first show up to its first paint (target < 100 ms),
// and a playhead report during playback with the list in single-segment mode
// over 100 and 2,000 segments, against the same report without the list (the
// list's share, rebuilds at each cut included: target < 2 µs, not growing with
// the number of segments); and the import of 50,000 cues into the shown list,
// from the document handed to the store until the interface thread is idle
// again with the list laid out (target < 1 s). Run under
// QT_QPA_PLATFORM=offscreen.

#include "Models/Subtitle/SubtitleCueTimeline.h"
#include "Models/Subtitle/SubtitleSearchIndex.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Segment/CutPointPlayback.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Stores/Video/VideoStore.h"
#include "support/BenchSupport.h"
#include "support/NullCredentialStore.h"
#include "support/NullPlayerBackend.h"
#include "Views/Subtitle/SubtitleListView.h"
#include "Views/Subtitle/SubtitleRowDelegate.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>

namespace {

constexpr int kCues = 10000;
constexpr int kSegments = 100;
constexpr double kLength = kCues * 3.0; // seconds

class BenchPlayback : public CutPointPlayback
{
public:
    double time = 0;
    double length = kLength;
    QString path = QStringLiteral("/videos/talk.mp4");
    QString videoPath() const override { return path; }
    double currentTime() const override { return time; }
    double duration() const override { return length; }
    std::optional<VideoInfo> videoInfo() const override { return std::nullopt; }
    void pauseAndSeek(double) override {}
    void seekTo(double seconds) override { time = seconds; }
};

// Cues of 2.5 s every 3 s, every tenth overlapping the next, with two speakers.
SubtitleDocument makeDocument()
{
    SubtitleDocument doc;
    doc.capabilities.speaker = true;
    for (int i = 0; i < kCues; ++i) {
        SubtitleCue cue;
        cue.id = SubtitleCue::positionalId(i + 1);
        cue.startMs = qint64(i) * 3000;
        cue.endMs = cue.startMs + (i % 10 == 0 ? 4000 : 2500);
        cue.text = QStringLiteral("Line %1 of the talk about rivers, bridges and the weather").arg(i);
        cue.speaker = SubtitleSpeaker{i % 2 ? QStringLiteral("spk_1") : QStringLiteral("spk_0"),
                                      i % 2 ? QStringLiteral("Ben") : QStringLiteral("Ann")};
        doc.cues.push_back(cue);
    }
    return doc;
}

struct Fixture {
    BenchPlayback player;
    CutPointStore cuts{&player};
    SubtitleStore store{std::make_shared<SubtitleDocumentRepository>()};

    Fixture()
    {
        for (int i = 1; i < kSegments; ++i) {
            player.time = kLength * i / kSegments;
            cuts.addCutPoint();
        }
        player.time = 0;
        store.attach(&player, &cuts, nullptr);
        store.applyImportedDocument(makeDocument());
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_CurrentCueLookup(benchmark::State &state)
{
    const std::vector<SubtitleItem> &items = fixture().store.displayList();
    const SubtitleCueTimeline timeline(items);
    double t = 0;
    qint64 worstNs = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        benchmark::DoNotOptimize(timeline.indexAt(t));
        worstNs = std::max(worstNs, clock.nsecsElapsed());
        t += 0.737;
        if (t > kLength + 5)
            t = -1;
    }
    state.counters["worst_us"] = double(worstNs) / 1000.0;
    state.SetLabel("targets: < 1 us per call, worst < 1 ms");
}
BENCHMARK(BM_CurrentCueLookup)->Unit(benchmark::kNanosecond);

void BM_UpdateCurrentSubtitle(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        f.player.time += 0.04;
        if (f.player.time > kLength)
            f.player.time = 0;
        f.store.updateCurrentSubtitle();
    }
    state.SetLabel("target < 1 us per call");
}
BENCHMARK(BM_UpdateCurrentSubtitle)->Unit(benchmark::kNanosecond);

void BM_SearchAndGroup(benchmark::State &state)
{
    Fixture &f = fixture();
    const QList<CutSegment> segments = f.cuts.cutSegments();
    const QStringList keywords = {QString(), QStringLiteral("bridges"), QStringLiteral("ann"), QStringLiteral("line 99")};
    int k = 0;
    for (auto _ : state) {
        const std::vector<int> matched = f.store.searchIndex().matches(keywords[k++ % keywords.size()]);
        auto groups = SubtitleSearchIndex::group(f.store.displayList(), matched, segments, false, -1);
        benchmark::DoNotOptimize(groups.data());
    }
    state.SetLabel("100 segments x 10,000 cues, target < 10 ms");
}
BENCHMARK(BM_SearchAndGroup)->Unit(benchmark::kMillisecond);

void BM_ListFirstShow(benchmark::State &state)
{
    Fixture &f = fixture();
    QImage image(420, 700, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        SubtitlePanelEnvironment env;
        env.subtitleStore = &f.store;
        env.cutPointStore = &f.cuts;
        SubtitleListView view(env, {});
        view.resize(420, 700);
        view.show();
        QPainter painter(&image);
        view.render(&painter);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel("10,000 cues, target < 100 ms");
}
BENCHMARK(BM_ListFirstShow)->Unit(benchmark::kMillisecond);

// The interface thread has nothing left to do: no event, no due timer (a list
// laying itself out in batches keeps one running).
bool idle()
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    return !dispatcher->processEvents(QEventLoop::AllEvents) && !dispatcher->processEvents(QEventLoop::AllEvents);
}

// 50,000 cues of one to three lines in the list's width, imported into the
// store of a video with 500 segments while the list is shown, as an import
// of a long recognition result does. The time runs until the list has laid
// out its rows and the interface thread is idle; the rows are then checked
// to be there. "measured_ms" runs on until every row has its measured height
// (measured on worker threads) and the list has laid them out.
void BM_ImportFiftyThousandCues(benchmark::State &state)
{
    constexpr int cues = 50000;
    constexpr double length = cues * 2.0;
    BenchPlayback player;
    player.length = length;
    CutPointStore cuts{&player};
    for (int i = 1; i < 500; ++i) {
        player.time = length * i / 500;
        cuts.addCutPoint();
    }
    player.time = 0;
    SubtitleDocument document;
    document.capabilities.speaker = true;
    const QStringList words = {QStringLiteral("river"), QStringLiteral("bridge"), QStringLiteral("weather"),
                               QStringLiteral("the"), QStringLiteral("morning"), QStringLiteral("and"),
                               QStringLiteral("a"), QStringLiteral("long"), QStringLiteral("walk")};
    for (int i = 0; i < cues; ++i) {
        SubtitleCue cue;
        cue.id = SubtitleCue::positionalId(i + 1);
        cue.startMs = qint64(i) * 2000;
        cue.endMs = cue.startMs + 1800;
        QStringList text;
        for (int w = 0; w < 6 + (i * 7) % 19; ++w)
            text.append(words[(i + w * 3) % words.size()]);
        cue.text = text.join(QLatin1Char(' '));
        if (i % 3 == 0)
            cue.speaker = SubtitleSpeaker{QStringLiteral("spk_0"), QStringLiteral("Ann")};
        document.cues.push_back(cue);
    }
    double worstMs = 0;
    double measuredMs = 0;
    for (auto _ : state) {
        SubtitleStore store{std::make_shared<SubtitleDocumentRepository>()};
        store.attach(&player, &cuts, nullptr);
        SubtitlePanelEnvironment env;
        env.subtitleStore = &store;
        env.cutPointStore = &cuts;
        SubtitleListView view(env, {});
        view.resize(420, 700);
        view.show();
        while (!idle()) {
        }
        QElapsedTimer clock;
        clock.start();
        store.applyImportedDocument(document);
        while (!idle()) {
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        worstMs = std::max(worstMs, ms);
        state.SetIterationTime(ms / 1000.0);
        if (view.displayedSubtitleCount() != cues || view.listView()->model()->rowCount() < cues)
            state.SkipWithError("the cues are not all listed");
        auto *delegate = qobject_cast<SubtitleRowDelegate *>(view.listView()->itemDelegate());
        BenchSupport::processEventsUntil([&] { return delegate && delegate->hasMeasuredAll(); }, 120000);
        while (!idle()) {
        }
        measuredMs = std::max(measuredMs, double(clock.nsecsElapsed()) / 1e6);
    }
    state.counters["worst_ms"] = worstMs;
    state.counters["measured_ms"] = measuredMs;
    state.SetLabel("50,000 cues, 500 segments, until idle: target < 1 s");
}
BENCHMARK(BM_ImportFiftyThousandCues)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// A playing video: its store over a player that plays nothing, the cut
// points, and the subtitle store in single-segment mode.
struct PlaybackFixture {
    NullPlayerBackend *player = nullptr;
    std::unique_ptr<VideoStore> video;
    std::unique_ptr<CutPointStore> cuts;
    QTemporaryDir configDir;
    std::unique_ptr<ConfigStore> config;
    SubtitleStore store{std::make_shared<SubtitleDocumentRepository>()};

    explicit PlaybackFixture(int segments)
    {
        auto probe = [](QString path, CancellationToken) -> QCoro::Task<VideoInfo> {
            VideoInfo info;
            info.filePath = path;
            info.duration = kLength;
            info.width = 1920;
            info.height = 1080;
            info.frameRate = 25;
            co_return info;
        };
        auto backend = std::make_unique<NullPlayerBackend>();
        player = backend.get();
        video = std::make_unique<VideoStore>(probe, std::move(backend));
        auto loading = video->loadVideo(QStringLiteral("/bench/talk.mp4"));
        QCoro::waitFor(std::move(loading));
        player->ready(kLength);
        cuts = std::make_unique<CutPointStore>(video.get());
        for (int i = 1; i < segments; ++i) {
            video->seekTo(kLength * i / segments);
            cuts->addCutPoint();
        }
        video->seekTo(0);
        ConfigStore::Options options;
        options.folder = configDir.path();
        options.credentials = std::make_shared<NullCredentialStore>();
        config = std::make_unique<ConfigStore>(std::move(options));
        store.attach(video.get(), cuts.get(), config.get());
        store.applyImportedDocument(makeDocument());
        store.setOnlySegmentSubtitle(true);
        video->togglePlay();
    }
};

// One playhead report every 40 ms of video (as playback sends them), crossing
// a cut every few hundred reports. Arguments: segments, list shown (0 or 1).
void BM_SingleSegmentPlayheadReport(benchmark::State &state)
{
    PlaybackFixture f(int(state.range(0)));
    std::optional<SubtitleListView> view;
    if (state.range(1)) {
        SubtitlePanelEnvironment env;
        env.subtitleStore = &f.store;
        env.cutPointStore = f.cuts.get();
        env.videoStore = f.video.get();
        view.emplace(env, SubtitleListView::Options{});
        view->resize(420, 700);
        view->show();
    }
    double t = 0;
    for (auto _ : state) {
        t += 0.04;
        if (t > kLength)
            t = 0.04;
        Q_EMIT f.player->periodicTime(t);
    }
    state.SetLabel(state.range(1) ? "with the list; its share: target < 2 us, flat in segments" : "without the list");
}
BENCHMARK(BM_SingleSegmentPlayheadReport)
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    BenchSupport::silenceLogs("com.kadrel.app.*=false");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
