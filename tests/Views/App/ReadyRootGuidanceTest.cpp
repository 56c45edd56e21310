// The video page offers the first-run guides of its areas: the timeline's
// when a video opens, the waveform strip's after that one is dismissed.
#include "DesignSystem/Components/AppButton.h"
#include "Infrastructure/AppDelegate.h"
#include "Infrastructure/AppDependencies.h"
#include "Stores/GuidanceStore.h"
#include "Stores/VideoStore.h"
#include "Views/App/ReadyRootView.h"
#include "Views/Shared/GuidePopoverPresenter.h"
#include "Views/Timeline/TimelineView.h"
#include "Views/Waveform/WaveformView.h"
#include "support/AsyncTest.h"
#include "support/FakePlayerBackend.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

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
