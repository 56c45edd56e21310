// Renders the timeline and the waveform strip with cut points, a discarded
// segment and speech spans to PNG for a person to look at. Runs only when
// KADREL_SCREENSHOT_DIR names a folder (use Xvfb for a real display).
#include "DesignSystem/Palette.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/VideoStoreTestSupport.h"
#include "Views/Timeline/TimelineBar.h"
#include "Views/Timeline/TimelineView.h"
#include "Views/Waveform/WaveformView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

TEST(TimelineScreenshot, TimelineAndWaveformWithCutPoints)
{
    const QString dir = qEnvironmentVariable("KADREL_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "KADREL_SCREENSHOT_DIR not set";
    ScriptedProbe probes;
    const QString path = QStringLiteral("/videos/shot.mp4");
    probes.set(path, {ScriptedProbe::info(path, 120, 1920, 1080, 25)});
    VideoStore::Options options;
    options.scrubTimer = std::make_unique<ManualDelayTimer>();
    auto backend = std::make_unique<FakePlayerBackend>();
    FakePlayerBackend *player = backend.get();
    VideoStore store(probes.probe(), std::move(backend), std::move(options));
    AsyncTest::run(store.loadVideo(path));
    player->reportStatus(PlayerBackend::ItemStatus::readyToPlay, 120);
    CutPointStore cuts(&store);
    for (double t : {12.0, 30.0, 31.0, 55.0, 80.0, 81.0, 82.0, 100.0}) {
        store.seekTo(t);
        cuts.addCutPoint();
    }
    cuts.toggleDiscardSegment(1);
    store.seekTo(40);

    // Draw in the dark appearance on the dark panel colour, as the app does.
    const ColorAppearance previous = Palette::currentScheme();
    Palette::setCurrentScheme(ColorAppearance::dark);
    QWidget window;
    window.setStyleSheet(QStringLiteral("background: %1;").arg(Palette::surfacePanel().name()));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(12, 190, 12, 12);
    auto *wave = new WaveformView(&store);
    wave->setFixedHeight(80);
    WaveformSamples samples;
    for (int i = 0; i < 4000; ++i) {
        const float env = float(0.25 + 0.7 * std::abs(std::sin(i * 0.004)) * (0.6 + 0.4 * std::sin(i * 0.05)));
        samples.samples.append(std::clamp(env, 0.0f, 1.0f));
        samples.rms.append(std::clamp(env * 0.55f, 0.0f, 1.0f));
    }
    samples.duration = 120;
    wave->setRegions({{5, 11}, {14, 28}, {33, 52}, {60, 78}});
    layout->addWidget(wave);
    auto *timeline = new TimelineView(&store, &cuts);
    layout->addWidget(timeline);
    window.resize(900, 360);
    window.show();
    QApplication::processEvents();
    wave->setSamples(samples, 120);
    wave->resetZoom();
    timeline->bar()->resetZoom();
    // The bar eases out of its zoom; shoot the settled picture.
    AsyncTest::waitUntil([&] { return !timeline->bar()->isViewportAnimating(); }, 2000);
    // Hover over the cut point at 55 s so the tick and the preview card show.
    const double x = 55.0 / 120 * timeline->bar()->width();
    QMouseEvent move(QEvent::MouseMove, QPointF(x, 10), timeline->bar()->mapToGlobal(QPointF(x, 10)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(timeline->bar(), &move);
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(dir + QStringLiteral("/timeline.png")));
    Palette::setCurrentScheme(previous);
}
