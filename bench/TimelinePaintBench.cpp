// Timeline bar with 5,000 cut points at 1920 px: a whole paint drawing every
// layer afresh and a rebuild of the cached layers with a whole repaint (target
// < 2 ms), and a playhead tick, the store's time report through to the repaint
// of the strip the playhead crossed (target < 0.2 ms). The waveform strip at
// 1920 × 80 with 20,000 buckets at zoom 1 and 50 (target < 4 ms): a repaint
// that reuses the envelope (the playhead moved), and one that builds it from
// the samples first (new samples, size or viewport).
// Run under QT_QPA_PLATFORM=offscreen.
#include "Player/PlayerBackend.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Video/VideoStore.h"
#include "Views/Timeline/TimelineBar.h"
#include "Views/Waveform/WaveformView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <QCoroTask>

#include <cmath>
#include <memory>

namespace {

class IdlePlayer final : public PlayerBackend
{
public:
    using PlayerBackend::PlayerBackend;
    quint64 replaceCurrentItem(const std::optional<QString> &path) override { return path ? ++m_item : 0; }
    quint64 currentItem() const override { return m_item; }
    void play() override {}
    void pause() override {}
    void setRate(float) override {}
    void setVolume(float) override {}
    void setMuted(bool) override {}
    void setRotation(int) override {}
    void seek(qint64 ticks, SeekTolerance, SeekCompletion completion) override
    {
        m_time = double(ticks) / 600000.0;
        if (completion)
            completion(true);
    }
    double currentTime() const override { return m_time; }

private:
    quint64 m_item = 0;
    double m_time = 0;
};

struct Fixture {
    IdlePlayer *player = nullptr;
    std::unique_ptr<VideoStore> store;
    std::unique_ptr<CutPointStore> cuts;

    explicit Fixture(double duration)
    {
        auto probe = [duration](QString path, CancellationToken) -> QCoro::Task<VideoInfo> {
            VideoInfo info;
            info.filePath = path;
            info.duration = duration;
            info.width = 1920;
            info.height = 1080;
            info.frameRate = 25;
            co_return info;
        };
        auto player = std::make_unique<IdlePlayer>();
        IdlePlayer *raw = player.get();
        this->player = raw;
        store = std::make_unique<VideoStore>(probe, std::move(player));
        auto task = store->loadVideo(QStringLiteral("/bench/video.mp4"));
        QCoro::waitFor(std::move(task));
        Q_EMIT raw->itemStatusChanged(raw->currentItem(), PlayerBackend::ItemStatus::readyToPlay, duration, QString());
        cuts = std::make_unique<CutPointStore>(store.get());
    }
};

// A bar over a 3,600 s video with 5,000 cut points, every third segment
// discarded, the playhead in the middle.
struct TimelineFixture {
    Fixture f{3600};
    std::unique_ptr<TimelineBar> bar;
    QImage image{1920, 20, QImage::Format_ARGB32_Premultiplied};

    TimelineFixture()
    {
        for (int i = 1; i <= 5000; ++i) {
            f.store->seekTo(i * 0.7);
            f.cuts->addCutPoint();
        }
        for (int i = 0; i < 5000; i += 3)
            f.cuts->toggleDiscardSegment(i);
        f.store->seekTo(1800);
        bar = std::make_unique<TimelineBar>(f.store.get(), f.cuts.get());
        bar->resize(1920, 20);
        bar->resetZoom();
        image.fill(Qt::transparent);
    }
};

// Every layer drawn afresh, as before the layers were cached.
void BM_TimelinePaint5000CutPoints(benchmark::State &state)
{
    TimelineFixture t;
    for (auto _ : state) {
        t.image.fill(Qt::transparent);
        QPainter p(&t.image);
        t.bar->paintBar(p, 1920);
    }
    state.counters["cutPoints"] = double(t.f.cuts->cutPoints().size());
}
BENCHMARK(BM_TimelinePaint5000CutPoints)->Unit(benchmark::kMillisecond);

// The cached layers built again (cut points, segments, size, zoom or offset
// changed) and the whole bar repainted from them.
void BM_TimelineLayerRebuild5000CutPoints(benchmark::State &state)
{
    TimelineFixture t;
    const quint64 before = t.bar->layerBuildCount();
    for (auto _ : state) {
        t.bar->invalidateLayers();
        t.image.fill(Qt::transparent);
        QPainter p(&t.image);
        t.bar->paintCached(p, t.bar->rect());
    }
    state.counters["builds"] = double(t.bar->layerBuildCount() - before);
}
BENCHMARK(BM_TimelineLayerRebuild5000CutPoints)->Unit(benchmark::kMillisecond);

// One playhead tick while playing: the player reports the time, the bar
// marks the strip the playhead crossed, and that strip is repainted from the
// cached layers.
void BM_TimelinePlayheadTick5000CutPoints(benchmark::State &state)
{
    TimelineFixture t;
    {
        QPainter p(&t.image);
        t.bar->paintCached(p, t.bar->rect());
    }
    const quint64 builds = t.bar->layerBuildCount();
    double time = 1800;
    double dirtyWidth = 0;
    for (auto _ : state) {
        time = time > 3500 ? 100 : time + 0.04; // a 25 fps tick
        Q_EMIT t.f.player->periodicTime(time);
        const QRect dirty = t.bar->lastPlayheadUpdate();
        dirtyWidth = dirty.width();
        QPainter p(&t.image);
        t.bar->paintCached(p, dirty);
    }
    state.counters["dirtyWidth"] = dirtyWidth;
    state.counters["rebuilds"] = double(t.bar->layerBuildCount() - builds);
}
BENCHMARK(BM_TimelinePlayheadTick5000CutPoints)->Unit(benchmark::kMicrosecond);

struct WaveformFixture {
    Fixture f{600};
    WaveformView wave{f.store.get()};
    WaveformSamples samples;
    QImage image{1920, 80, QImage::Format_ARGB32_Premultiplied};

    explicit WaveformFixture(double zoom)
    {
        wave.resize(1920, 80);
        samples.samples.resize(20000);
        samples.rms.resize(20000);
        for (int i = 0; i < 20000; ++i) {
            samples.samples[i] = float(0.5 + 0.5 * std::sin(i * 0.013));
            samples.rms[i] = samples.samples[i] * 0.6f;
        }
        samples.duration = 600;
        // The store holds no samples here, so set them after the last store
        // change (a store update would replace them with the store's).
        f.store->seekTo(300);
        wave.setSamples(samples, 600);
        wave.resetZoom();
        if (zoom > 1)
            wave.applyZoom(zoom, 960);
        wave.setProgress(300);
    }

    void paint()
    {
        image.fill(Qt::transparent);
        QPainter p(&image);
        wave.paintStrip(p, 1920, 80);
    }
};

// A repaint while the playhead moves: the envelope of the last paint is reused.
void BM_WaveformBuildAndPaint(benchmark::State &state)
{
    WaveformFixture w(double(state.range(0)));
    w.paint();
    for (auto _ : state)
        w.paint();
    state.counters["zoom"] = w.wave.zoomLevel();
}
BENCHMARK(BM_WaveformBuildAndPaint)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

// A paint after new samples arrived: both envelopes are built from the
// samples again, then painted.
void BM_WaveformRebuildAndPaint(benchmark::State &state)
{
    WaveformFixture w(double(state.range(0)));
    for (auto _ : state) {
        w.wave.setSamples(w.samples, 600);
        w.paint();
    }
    state.counters["zoom"] = w.wave.zoomLevel();
    state.counters["builds"] = double(w.wave.envelopeBuildCount());
}
BENCHMARK(BM_WaveformRebuildAndPaint)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
