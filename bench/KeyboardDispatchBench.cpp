// A key press in the main window up to the store action it triggers: the
// application-wide keyboard filter with its checks (window, dialogs, text
// focus), the dispatcher and the store operation, for Space, the last
// configurable slot in dispatch order, and Ctrl+F (segment mark with toast).
// Target: under 1 ms per press.
#include "Foundation/KeyEventCapture.h"
#include "Desktop/KeyboardManager.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/ToastStore.h"
#include "Stores/Video/VideoStore.h"

#include "support/NullPlayerBackend.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoroTask>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Builds one window with a manager, its stores and a button that receives the keys, then times
// synthetic presses and checks after them that the expected state flipped. main creates the single
// instance once QApplication exists and publishes it through g_window before the benchmarks run.
// Each benchmark reads its starting state and hands measure a callback that compares the state
// after a press with the one before. They all share that instance, so what one benchmark leaves
// behind is where the next one starts.
struct MainWindowUnderKeys {
    MainWindowUnderKeys()
    {
        auto backend = std::make_unique<NullPlayerBackend>();
        // Taken before the move below, which leaves backend null; the pointer does not own the
        // player.
        player = backend.get();
        VideoStore::VideoProbe probe = [](QString path, CancellationToken) -> QCoro::Task<VideoInfo> {
            VideoInfo info;
            info.filePath = path;
            info.fileName = QStringLiteral("bench.mp4");
            info.duration = 600;
            info.width = 1920;
            info.height = 1080;
            info.frameRate = 25;
            info.format = QStringLiteral("mp4");
            co_return info;
        };
        video = std::make_unique<VideoStore>(probe, std::move(backend));
        cuts = std::make_unique<CutPointStore>(video.get());
        toasts = std::make_unique<ToastStore>();
        auto load = video->loadVideo(QStringLiteral("/bench/bench.mp4"));
        // Runs an event loop until the load finishes, so the steps below find the video loaded.
        QCoro::waitFor(load);
        player->ready(600);
        // A project of 200 cut points, the playhead inside one of the segments.
        for (int i = 1; i <= 200; ++i) {
            // Cut points land at 2.5 s, 5 s and so on up to 500 s, inside the 600 s the probe
            // reports.
            video->seekTo(i * 2.5);
            cuts->addCutPoint();
        }
        // Between cut 100 at 250 s and cut 101 at 252.5 s, so not on a boundary.
        video->seekTo(251.2);

        manager = std::make_unique<KeyboardManager>(video.get(), cuts.get(), nullptr, toasts.get(), &capture);
        manager->start();
        window.resize(1280, 800);
        auto *column = new QVBoxLayout(&window);
        for (int i = 0; i < 40; ++i)
            column->addWidget(new QPushButton(QStringLiteral("control %1").arg(i)));
        column->addWidget(new QLineEdit);
        window.show();
        window.activateWindow();
        focus = new QPushButton(QStringLiteral("focus"), &window);
        column->addWidget(focus);
        focus->setFocus();
        // Handles pending show, layout and focus events now, so they do not fall into the first
        // timed press.
        QCoreApplication::processEvents();
    }

    // The two events Qt delivers for a press once the window system reported it.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QKeyEvent override(QEvent::ShortcutOverride, key, modifiers);
        // sendEvent returns only after the event has been handled, so a timer around press covers
        // the whole synchronous path.
        QApplication::sendEvent(focus, &override);
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(focus, &down);
    }

    NullPlayerBackend *player = nullptr;
    // Members are destroyed in reverse order: the manager goes before the capture and the stores
    // it was given, and cuts before video.
    std::unique_ptr<VideoStore> video;
    std::unique_ptr<CutPointStore> cuts;
    std::unique_ptr<ToastStore> toasts;
    KeyEventCapture capture;
    std::unique_ptr<KeyboardManager> manager;
    QWidget window;
    QPushButton *focus = nullptr;
};

MainWindowUnderKeys *g_window = nullptr;

void measure(benchmark::State &state, Qt::Key key, Qt::KeyboardModifiers modifiers, const char *what,
             const std::function<bool()> &acted)
{
    QElapsedTimer timer;
    std::vector<qint64> took;
    // Reserved up front so that push_back does not reallocate between presses.
    took.reserve(std::size_t(state.max_iterations));
    bool allActed = true;
    for (auto _ : state) {
        timer.start();
        g_window->press(key, modifiers);
        took.push_back(timer.nsecsElapsed());
        // Evaluated after the time is taken, so the check is not in the figure. Once one press
        // fails, && stops calling acted and the verdict stays false.
        allActed = allActed && acted();
    }
    if (took.empty())
        return;
    double sum = 0;
    for (qint64 t : took)
        sum += double(t);
    std::sort(took.begin(), took.end());
    const double mean = sum / double(took.size()) / 1000.0;
    const double median = double(took[took.size() / 2]) / 1000.0;
    // With 2000 sorted samples this is index 1980, with 500 it is index 495; dividing by 1000
    // turns nanoseconds into microseconds.
    const double p99 = double(took[std::min(took.size() - 1, took.size() * 99 / 100)]) / 1000.0;
    state.counters["mean_us"] = mean;
    state.counters["median_us"] = median;
    state.counters["p99_us"] = p99;
    state.SetLabel("target < 1 ms per press");
    std::printf("%s: key press to store action %.1f us mean, %.1f us median, %.1f us at the 99th percentile "
                "over %zu presses (target < 1000 us)%s\n",
                what, mean, median, p99, took.size(), allActed ? "" : " - THE ACTION DID NOT HAPPEN");
}

void BM_SpaceTogglesPlayback(benchmark::State &state)
{
    bool last = g_window->video->isPlaying();
    measure(state, Qt::Key_Space, Qt::NoModifier, "Space (play/pause)", [&] {
        const bool now = g_window->video->isPlaying();
        const bool flipped = now != last;
        last = now;
        return flipped;
    });
}
BENCHMARK(BM_SpaceTogglesPlayback)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_LastSlotTogglesQuickCutPanel(benchmark::State &state)
{
    bool last = g_window->cuts->isQuickCutPanelVisible();
    measure(state, Qt::Key_F, Qt::NoModifier, "f (last configurable slot)", [&] {
        const bool now = g_window->cuts->isQuickCutPanelVisible();
        const bool flipped = now != last;
        last = now;
        return flipped;
    });
}
BENCHMARK(BM_LastSlotTogglesQuickCutPanel)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_CtrlFMarksTheSegment(benchmark::State &state)
{
    // Looked up once, so every check reads the same segment; this relies on the presses leaving
    // the segment order unchanged.
    const int segment = g_window->cuts->markTargetSegmentIndex();
    bool last = g_window->cuts->segments()[segment].exportSettings.has_value();
    measure(state, Qt::Key_F, Qt::ControlModifier, "Ctrl+F (segment mark and toast)", [&] {
        const bool now = g_window->cuts->segments()[segment].exportSettings.has_value();
        const bool flipped = now != last;
        last = now;
        return flipped;
    });
}
BENCHMARK(BM_CtrlFMarksTheSegment)->Iterations(500)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Must precede QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // On Unix QApplication adopts the environment's locale, so the decimal point for printf is
    // restored after it.
    std::setlocale(LC_NUMERIC, "C");
    QLoggingCategory::setFilterRules(QStringLiteral("com.kadrel.app.*=false"));
    MainWindowUnderKeys window;
    g_window = &window;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
