// The video page offers the first-run guides of its areas: the timeline's
// when a video opens, the waveform strip's after that one is dismissed.
#include "DesignSystem/Components/AppButton.h"
#include "Infrastructure/AppDelegate.h"
#include "Infrastructure/AppDependencies.h"
#include "Stores/CutPointStore.h"
#include "Stores/GuidanceStore.h"
#include "Stores/VideoStore.h"
#include "Views/App/PlayerStage.h"
#include "Views/App/ReadyRootView.h"
#include "Views/Segment/QuickCutPanel.h"
#include "Views/SegmentList/SegmentListInstaller.h"
#include "Views/Shared/GuidePopover.h"
#include "Views/Shared/GuidePopoverPresenter.h"
#include "Views/Timeline/TimelineBar.h"
#include "Views/Timeline/TimelineView.h"
#include "Views/Waveform/WaveformView.h"
#include "support/AsyncTest.h"
#include "support/FakePlayerBackend.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

GuidePopoverPresenter *presenterOf(QWidget *area, GuidanceStore::Guide guide)
{
    for (auto *presenter : area->findChildren<GuidePopoverPresenter *>(Qt::FindDirectChildrenOnly)) {
        if (presenter->guide() == guide)
            return presenter;
    }
    return nullptr;
}

} // namespace

TEST(ReadyRootGuidance, OpeningAVideoOffersTheTimelineGuideThenTheWaveformGuide)
{
    {
        QSettings defaults;
        for (auto guide : {GuidanceStore::Guide::timeline, GuidanceStore::Guide::waveform,
                           GuidanceStore::Guide::quickCut})
            defaults.setValue(GuidanceStore::storageKey(guide), false);
    }
    QTemporaryDir home;
    const QString clip = QDir(home.path()).filePath(QStringLiteral("lake.mp4"));
    ASSERT_TRUE(TestMedia::makeClip(clip, 2));
    AppDelegate delegate;
    AppDependencies::Options options;
    options.configFolder = QDir(home.path()).filePath(QStringLiteral("config"));
    options.makePlayerBackend = [] { return std::make_unique<FakePlayerBackend>(); };
    AppDependencies dependencies(MediaToolTestSupport::systemTools(), &delegate, std::move(options));
    GuidanceStore *guidance = dependencies.guidanceStore();

    QStringList opened;
    ReadyRootView page(dependencies, nullptr, [&opened](const QString &id) { opened << id; });
    page.resize(1100, 720);
    page.show();
    GuidePopoverPresenter *timeline = presenterOf(page.timelineView(), GuidanceStore::Guide::timeline);
    GuidePopoverPresenter *waveform = presenterOf(page.waveformView(), GuidanceStore::Guide::waveform);
    ASSERT_TRUE(timeline && waveform);
    EXPECT_FALSE(guidance->activeGuide().has_value()); // nothing before a video is open

    AsyncTest::run(dependencies.videoStore()->loadVideo(clip));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return timeline->isPresented(); }, 20000));
    EXPECT_EQ(guidance->activeGuide(), GuidanceStore::Guide::timeline);
    EXPECT_FALSE(waveform->isPresented());

    // The tutorial button dismisses the guide and opens the tutorial window.
    timeline->card()->tutorialButton()->click();
    EXPECT_EQ(opened, QStringList{QStringLiteral("tutorial-window")});
    EXPECT_TRUE(guidance->hasSeenTimeline());
    // The strip comes on screen once the envelope exists; its guide follows.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return page.waveformView()->isVisible(); }, 20000));
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return waveform->isPresented(); }, 20000));

    // Closing the video hides the guide without marking it seen.
    dependencies.videoStore()->closeVideo();
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return !waveform->isPresented(); }, 20000));
    EXPECT_FALSE(guidance->hasSeenWaveform());
}

// The waveform's and the quick-cut panel's cards appear while the user works
// on the timeline under the stage: the timeline keeps every press.
TEST(ReadyRootGuidance, AGuideCardLeavesTheTimelineUnderTheStageFree)
{
    // A tall window leaves the card room under its area, over the timeline.
    struct Case {
        GuidanceStore::Guide guide;
        int windowHeight;
    };
    const Case cases[] = {{GuidanceStore::Guide::waveform, 720}, {GuidanceStore::Guide::waveform, 950},
                          {GuidanceStore::Guide::quickCut, 720}, {GuidanceStore::Guide::quickCut, 950}};
    for (const auto &[guide, windowHeight] : cases) {
        SCOPED_TRACE(GuidanceStore::storageKey(guide).toStdString() + " " + std::to_string(windowHeight));
        {
            QSettings defaults;
            for (auto other : {GuidanceStore::Guide::timeline, GuidanceStore::Guide::waveform,
                               GuidanceStore::Guide::quickCut})
                defaults.setValue(GuidanceStore::storageKey(other), other != guide);
        }
        QTemporaryDir home;
        const QString clip = QDir(home.path()).filePath(QStringLiteral("lake.mp4"));
        ASSERT_TRUE(TestMedia::makeClip(clip, 4));
        AppDelegate delegate;
        AppDependencies::Options options;
        options.configFolder = QDir(home.path()).filePath(QStringLiteral("config"));
        options.makePlayerBackend = [] { return std::make_unique<FakePlayerBackend>(); };
        AppDependencies dependencies(MediaToolTestSupport::systemTools(), &delegate, std::move(options));
        ReadyRootView page(dependencies, nullptr, {});
        QuickCutEnvironment quickCut;
        quickCut.cutPointStore = dependencies.cutPointStore();
        quickCut.videoStore = dependencies.videoStore();
        page.setQuickCutPanel(new QuickCutPanel(quickCut));
        // The segment list under the player, as in the application.
        SegmentListInstaller::install(&page, dependencies, {});
        page.resize(1100, windowHeight);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        VideoStore *video = dependencies.videoStore();
        AsyncTest::run(video->loadVideo(clip));
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return video->duration() > 3.5; }, 20000));
        // The first cut, then the card of the guide.
        video->seekTo(1);
        dependencies.cutPointStore()->addCutPoint();
        GuidePopoverPresenter *presenter = guide == GuidanceStore::Guide::waveform
                                               ? presenterOf(page.waveformView(), guide)
                                               : page.playerStage()->quickCutGuide();
        ASSERT_TRUE(presenter);
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return presenter->isPresented(); }, 30000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        ASSERT_TRUE(presenter->isPresented());

        TimelineBar *bar = page.timelineView()->bar();
        const QRect card = presenter->popover()->geometry();
        const QRect timeline(page.timelineView()->mapTo(&page, QPoint(0, 0)), page.timelineView()->size());
        EXPECT_FALSE(card.intersects(timeline)) << "card " << card.y() << "-" << card.bottom() << ", timeline "
                                                << timeline.y() << "-" << timeline.bottom();

        // A press in the middle of the bar lands on the bar: it seeks there, and the guide goes.
        const QPoint middle = bar->mapTo(&page, bar->rect().center());
        QWidget *receiver = page.childAt(middle);
        ASSERT_TRUE(receiver);
        EXPECT_TRUE(receiver == bar || bar->isAncestorOf(receiver)) << receiver->metaObject()->className();
        const double before = video->currentTime();
        QTest::mouseClick(receiver, Qt::LeftButton, {}, receiver->mapFrom(&page, middle));
        EXPECT_NE(video->currentTime(), before);
        EXPECT_FALSE(presenter->isPresented());
    }
}
