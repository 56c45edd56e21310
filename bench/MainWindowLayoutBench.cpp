// The main window's content at 1920×1080 with a video open and 300 cut points:
// the time to lay it out again after a resize, and to lay out and paint it
// whole. Target: under 16 ms for the layout (one frame at 60 Hz).
#include "App/AppDependencies.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Video/VideoChangeHandler.h"
#include "Stores/Video/VideoStore.h"
#include "support/BenchSupport.h"
#include "support/NullPlayerBackend.h"
#include "Views/App/ReadyRootView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <QCoroTask>

#include <clocale>
#include <cstdio>
#include <memory>

namespace {

// Times resizing and painting a real main window that holds a loaded clip. main builds one
// OpenMainWindow, whose constructor generates the clip, loads it and adds the cut points, then
// publishes it through g_window. Both benchmarks resize that window's root view and flush its
// layout with settle; the second also renders it into an image. The pointer must be set before the
// benchmarks run, since they dereference it directly.
struct OpenMainWindow {
    // Members are destroyed in reverse order: the view goes before the dependencies it refers to,
    // and the folder with the clip and configuration goes last.
    QTemporaryDir home;
    std::unique_ptr<AppDependencies> dependencies;
    std::unique_ptr<ReadyRootView> root;
    NullPlayerBackend *player = nullptr;
    bool ready = false;

    explicit OpenMainWindow(const ToolLocator &tools)
    {
        const QString clip = QDir(home.path()).filePath(QStringLiteral("clip.mp4"));
        if (!BenchSupport::runBareFFmpeg(tools, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                 QStringLiteral("testsrc=size=1920x1080:rate=25:duration=2"),
                                                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                 QStringLiteral("sine=duration=2"), QStringLiteral("-c:v"),
                                                 QStringLiteral("libx264"), QStringLiteral("-preset"),
                                                 QStringLiteral("ultrafast"), QStringLiteral("-shortest"), clip})) {
            std::fprintf(stderr, "could not make the clip\n");
            return;
        }
        AppDependencies::Options options;
        options.configFolder = QDir(home.path()).filePath(QStringLiteral("config"));
        // The lambda captures this, so the object must stay at its address. It notes the raw
        // pointer before ownership of the backend passes to the caller.
        options.makePlayerBackend = [this] {
            auto backend = std::make_unique<NullPlayerBackend>();
            player = backend.get();
            return backend;
        };
        dependencies = std::make_unique<AppDependencies>(tools, nullptr, std::move(options));
        root = std::make_unique<ReadyRootView>(*dependencies);
        root->resize(1920, 1080);
        root->show();

        VideoStore *video = dependencies->videoStore();
        auto load = video->loadVideo(clip);
        QCoro::waitFor(load);
        // 2.0 matches the duration the clip was generated with.
        player->ready(2.0);
        // Waits until no load is pending, so that this work does not run into the timed
        // iterations.
        while (dependencies->videoChangeHandler()->pendingLoads() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        CutPointStore *cuts = dependencies->cutPointStore();
        for (int i = 1; i <= 300; ++i) {
            // Dividing by 301 keeps the points off both ends: the first is at about 0.007 s, the
            // last at about 1.993 s.
            video->seekTo(i * (2.0 / 301.0));
            cuts->addCutPoint();
        }
        QCoreApplication::processEvents();
        ready = true;
    }
};

OpenMainWindow *g_window = nullptr;

// Delivers posted layout requests at once, so their cost falls inside the iteration; other kinds
// of posted event stay queued.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void BM_LayoutAfterResize(benchmark::State &state)
{
    ReadyRootView &root = *g_window->root;
    bool wide = false;
    for (auto _ : state) {
        // The size alternates because resizing to the current size would trigger no new layout.
        wide = !wide;
        root.resize(wide ? QSize(1920, 1080) : QSize(1900, 1060));
        settle();
    }
    state.SetLabel("target < 16 ms");
}
BENCHMARK(BM_LayoutAfterResize)->Unit(benchmark::kMillisecond);

void BM_LayoutAndPaintWhole(benchmark::State &state)
{
    ReadyRootView &root = *g_window->root;
    // Allocated once, outside the timed loop, at the larger of the two sizes.
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        root.resize(wide ? QSize(1920, 1080) : QSize(1900, 1060));
        settle();
        QPainter painter(&frame);
        root.render(&painter);
    }
}
BENCHMARK(BM_LayoutAndPaintWhole)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    BenchSupport::silenceLogs("com.kadrel.app.*=false");
    const std::optional<ToolLocator> tools = BenchSupport::locateTools();
    if (!tools)
        return 1;
    // Declared after app, so the widgets are destroyed while the application object still exists.
    OpenMainWindow window(*tools);
    if (!window.ready)
        return 1;
    g_window = &window;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
