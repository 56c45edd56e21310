// The segment list with 5,000 segments: building and showing the panel up to
// its first paint (target < 100 ms), one cut-point edit through to the
// repainted list (target < 16 ms), and scrolling one page (target < 8 ms).
// Run under QT_QPA_PLATFORM=offscreen.

#include "Stores/Segment/CutPointPlayback.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Segment/SegmentListController.h"
#include "Views/SegmentList/CutSegmentsListView.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

namespace {

// A player without media: the benchmarks set its time directly to choose where the next cut falls.
// pauseAndSeek() leaves that time alone, while seekTo() changes it.
class BenchPlayback : public CutPointPlayback
{
public:
    double time = 0;
    double length = 0;
    QString path = QStringLiteral("/videos/long.mp4");
    QString videoPath() const override { return path; }
    double currentTime() const override { return time; }
    double duration() const override { return length; }
    std::optional<VideoInfo> videoInfo() const override { return std::nullopt; }
    void pauseAndSeek(double) override {}
    void seekTo(double seconds) override { time = seconds; }
};

constexpr int kSegments = 5000;

struct Fixture {
    BenchPlayback player;
    // Keeps the player's address, so the player is declared first: it is built before the store
    // and destroyed after it.
    CutPointStore store{&player};

    Fixture()
    {
        // Cuts at 1, 2, ... 4999 in a length of 5000 s make 5000 segments of one second each.
        // Every tenth one then gets a name, 500 in all.
        player.length = kSegments;
        for (int i = 1; i < kSegments; ++i) {
            player.time = i;
            store.addCutPoint();
        }
        for (int i = 0; i < kSegments; i += 10)
            store.setSegmentName(i, QStringLiteral("Take %1").arg(i));
        player.time = 0.5;
    }
};

Fixture &fixture()
{
    // Built on the first call and shared by the benchmarks, so one that changes the cuts must put
    // them back. Each calls this before its timed loop, which keeps the building out of the
    // figures.
    static Fixture f;
    return f;
}

// render() draws the widget with its children at once, without waiting for a paint event.
void paint(QWidget &widget, QImage &image)
{
    QPainter painter(&image);
    widget.render(&painter);
}

void BM_FirstShow(benchmark::State &state)
{
    Fixture &f = fixture();
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Controller and view are new in each iteration, so their destruction is timed as well as
        // their building.
        SegmentListController controller(&f.store, &f.player);
        SegmentListEnvironment environment;
        environment.controller = &controller;
        CutSegmentsListView view(environment, {});
        view.resize(800, 600);
        view.show();
        paint(view, image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel("target < 100 ms");
}
BENCHMARK(BM_FirstShow)->Unit(benchmark::kMillisecond);

// Member order matters: the environment points to the controller and the view is given the
// environment, so the view must be built last and destroyed first.
struct ShownList {
    SegmentListController controller;
    SegmentListEnvironment environment;
    CutSegmentsListView view;

    explicit ShownList(Fixture &f)
        : controller(&f.store, &f.player)
        , environment{&controller}
        , view(environment, {})
    {
        view.resize(800, 600);
        view.show();
        // Handles the events left pending by show(), to keep that work out of the timed loop.
        QApplication::processEvents();
    }
};

void BM_CutPointEditToRepaint(benchmark::State &state)
{
    Fixture &f = fixture();
    ShownList list(f);
    QWidget *viewport = list.view.listView()->viewport();
    bool added = false;
    for (auto _ : state) {
        // Alternately split segment 1 and merge it back: both are cut-point edits.
        if (!added) {
            // Falls inside segment 1, counted from 0, which spans 1 to 2 s: the cut makes 1 to 1.5
            // and 1.5 to 2.
            f.player.time = 1.5;
            f.store.addCutPoint();
        } else {
            f.store.removeCutPoint(1, 1);
        }
        added = !added;
        // Paints before returning, where update() would only queue the work and let it slip out of
        // the iteration.
        viewport->repaint();
    }
    // An odd number of iterations ends on a split; it is merged here, untimed, so the shared
    // fixture has its 5000 segments again.
    if (added)
        f.store.removeCutPoint(1, 1);
    state.SetLabel("target < 16 ms");
}
BENCHMARK(BM_CutPointEditToRepaint)->Unit(benchmark::kMicrosecond);

void BM_ScrollOnePage(benchmark::State &state)
{
    Fixture &f = fixture();
    ShownList list(f);
    QScrollBar *bar = list.view.listView()->verticalScrollBar();
    QWidget *viewport = list.view.listView()->viewport();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        // Goes back to the top once a page would overshoot: with a maximum of 1000 and a page of
        // 300, 900 leads to 0, not 1200.
        bar->setValue(next > bar->maximum() ? 0 : next);
        viewport->repaint();
    }
    state.SetLabel("target < 8 ms");
}
BENCHMARK(BM_ScrollOnePage)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, whose constructor picks the platform plugin. A value
    // already set is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
