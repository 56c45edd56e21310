// The main window's video page with a real clip playing through libmpv, its
// waveform strip, cut-point ticks and the hover preview over a tick, saved as
// "ready-page.png" into KADREL_SCREENSHOT_DIR for a person to look at. Run
// under Xvfb (scripts/run.sh shows how); skipped when the folder is not set.
#include "App/AppDelegate.h"
#include "App/AppDependencies.h"
#include "DesignSystem/Palette.h"
#include "Player/MpvPlayerBackend.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"
#include "Views/App/ReadyRootView.h"
#include "Views/Timeline/TimelineBar.h"
#include "Views/Timeline/TimelineView.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPalette>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ReadyPageScreenshot, PlayingClipWithWaveformTicksAndHoverPreview)
{
    const QString directory = qEnvironmentVariable("KADREL_SCREENSHOT_DIR");
    if (directory.isEmpty())
        GTEST_SKIP() << "KADREL_SCREENSHOT_DIR not set";
    QDir().mkpath(directory);

    QTemporaryDir home;
    const QString clip = QDir(home.path()).filePath(QStringLiteral("harbour.mp4"));
    ASSERT_TRUE(TestMedia::makeClip(clip, 10));

    const ColorAppearance previous = Palette::currentScheme();
    Palette::setCurrentScheme(ColorAppearance::dark);
    AppDelegate delegate;
    AppDependencies::Options options;
    options.configFolder = QDir(home.path()).filePath(QStringLiteral("config"));
    options.makePlayerBackend = [] {
        MpvPlayerBackend::Options mpv;
        mpv.audioOutput = QStringLiteral("null");
        return std::make_unique<MpvPlayerBackend>(mpv);
    };
    AppDependencies dependencies(MediaToolTestSupport::systemTools(), &delegate, std::move(options));
    VideoStore *video = dependencies.videoStore();
    CutPointStore *cuts = dependencies.cutPointStore();

    ReadyRootView page(dependencies);
    QPalette panel = page.palette();
    panel.setColor(QPalette::Window, Palette::surfacePanel());
    panel.setColor(QPalette::WindowText, Palette::textPrimary());
    page.setPalette(panel);
    page.setAutoFillBackground(true);
    page.resize(1100, 720);
    page.show();

    AsyncTest::run(video->loadVideo(clip));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return video->duration() > 9.0 && video->hasWaveformSamples(); }, 20000));
    for (double t : {1.5, 3.2, 4.0, 6.8, 8.5}) {
        video->seekTo(t);
        cuts->addCutPoint();
    }
    cuts->toggleDiscardSegment(2);
    video->seekTo(2.0);
    video->togglePlay();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return video->currentTime() > 3.0; }, 15000));

    // Hover the tick at 6.8 s so the preview card shows.
    TimelineBar *bar = page.timelineView()->bar();
    const double x = 6.8 / video->duration() * bar->width();
    QMouseEvent move(QEvent::MouseMove, QPointF(x, 10), bar->mapToGlobal(QPointF(x, 10)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    AsyncTest::waitUntil([] { return false; }, 1200); // thumbnail and animations settle
    EXPECT_TRUE(page.grab().save(QDir(directory).filePath(QStringLiteral("ready-page.png"))));
    video->togglePlay();
    Palette::setCurrentScheme(previous);
}
