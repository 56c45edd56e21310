// The subtitle side of the open video with 10,000 cues: finding the cue under
// the playhead (targets: < 1 µs per call amortised, < 1 ms for the slowest
// call), the search and grouping of the list over 100 segments (target
// < 10 ms), and the panel's first show up to its first paint (target
// < 100 ms). Run under QT_QPA_PLATFORM=offscreen.

#include "Models/SubtitleCueTimeline.h"
#include "Models/SubtitleSearchIndex.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Stores/CutPointPlayback.h"
#include "Stores/CutPointStore.h"
#include "Stores/SubtitleStore.h"
#include "Views/Subtitle/SubtitleListView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>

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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
