// The video page offers the first-run guides of its areas: the timeline's
// when a video opens, the waveform strip's after that one is dismissed.
#include "App/AppDelegate.h"
#include "App/AppDependencies.h"
#include "DesignSystem/Components/AppButton.h"
#include "Stores/GuidanceStore.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Video/VideoStore.h"
#include "Views/App/HeaderToolbar.h"
#include "Views/App/PlayerStage.h"
#include "Views/App/ReadyRootView.h"
#include "Views/App/SegmentListInstaller.h"
#include "Views/Segment/QuickCutPanel.h"
#include "Views/Shared/GuidePopover.h"
#include "Views/Shared/GuidePopoverPresenter.h"
#include "Views/Timeline/ShortcutRowButton.h"
#include "Views/Timeline/TimelineBar.h"
#include "Views/Timeline/TimelineShortcutRow.h"
#include "Views/Timeline/TimelineView.h"
#include "Views/Waveform/WaveformView.h"
#include "support/AsyncTest.h"
#include "support/EditorWindowFixture.h"
#include "support/FakePlayerBackend.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Guide = GuidanceStore::Guide;

std::string rectText(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).toStdString();
}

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

// Each card appears while the user makes a first cut: it lies beside its area,
// inside the window, and over none of the controls that cut needs (the
// timeline with its scrubber, transport and cut buttons, the toolbar, the
// quick-cut panel) nor its own area, so that a press on them is theirs. A press
// on the card stays with the card.
TEST(ReadyRootGuidance, AGuideCardLeavesTheControlsOfAFirstCutFree)
{
    struct Size {
        QSize window;
        QString picture;
    };
    const Size sizes[] = {{QSize(1280, 800), QStringLiteral("320x240")},
                          {QSize(800, 600), QStringLiteral("320x240")},
                          {QSize(600, 900), QStringLiteral("240x426")}};
    for (const Size &size : sizes) {
        for (Guide guide : {Guide::timeline, Guide::waveform, Guide::quickCut}) {
            SCOPED_TRACE(GuidanceStore::storageKey(guide).toStdString() + " in "
                         + std::to_string(size.window.width()) + "x" + std::to_string(size.window.height()));
            QTemporaryDir home;
            const QString clip = QDir(home.path()).filePath(QStringLiteral("lake.mp4"));
            ASSERT_TRUE(TestMedia::makeClip(clip, 4, size.picture));
            EditorWindow::Options options;
            options.configFolder = QDir(home.path()).filePath(QStringLiteral("config"));
            options.unseenGuide = guide;
            EditorWindow editor(std::move(options));
            ReadyRootView &page = editor.page();
            QuickCutEnvironment quickCut;
            quickCut.cutPointStore = editor.dependencies().cutPointStore();
            quickCut.videoStore = editor.dependencies().videoStore();
            page.setQuickCutPanel(new QuickCutPanel(quickCut));
            page.resize(size.window);
            page.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
            VideoStore *video = editor.dependencies().videoStore();
            AsyncTest::run(video->loadVideo(clip));
            ASSERT_TRUE(AsyncTest::waitUntil([&] { return video->duration() > 3.5; }, 20000));
            // The first cut point, which brings the quick-cut panel.
            video->seekTo(1);
            editor.dependencies().cutPointStore()->addCutPoint();
            GuidePopoverPresenter *presenter = guide == Guide::timeline ? presenterOf(page.timelineView(), guide)
                                               : guide == Guide::waveform
                                                   ? presenterOf(page.waveformView(), guide)
                                                   : page.playerStage()->quickCutGuide();
            ASSERT_TRUE(presenter);
            QWidget *quickCutPanel = page.playerStage()->quickCutPanel();
            ASSERT_TRUE(AsyncTest::waitUntil(
                [&] { return presenter->isPresented() && quickCutPanel->isVisible() && quickCutPanel->height() > 0; },
                30000));

            const auto inPage = [&page](const QWidget *w) { return QRect(w->mapTo(&page, QPoint(0, 0)), w->size()); };
            const QList<QWidget *> controls{presenter->anchor(), page.timelineView(), page.header(), quickCutPanel};
            const auto isClear = [&] {
                const QRect card = presenter->popover()->geometry();
                return page.rect().contains(card)
                    && std::none_of(controls.begin(), controls.end(),
                                    [&](const QWidget *control) { return card.intersects(inPage(control)); });
            };
            // The card follows the layouts as they settle.
            AsyncTest::waitUntil(isClear, 5000);
            ASSERT_TRUE(presenter->isPresented());
            const QRect card = presenter->popover()->geometry();
            EXPECT_TRUE(page.rect().contains(card)) << "card " << rectText(card) << " in " << rectText(page.rect());
            for (const QWidget *control : controls) {
                EXPECT_FALSE(card.intersects(inPage(control)))
                    << "card " << rectText(card) << " over " << control->metaObject()->className() << " "
                    << rectText(inPage(control));
            }
            // The card takes no press from a button of the timeline or the
            // toolbar: each goes where it would go without the card.
            QList<QWidget *> targets{page.timelineView()->bar()};
            for (QWidget *row : {static_cast<QWidget *>(page.timelineView()), static_cast<QWidget *>(page.header())}) {
                for (auto *button : row->findChildren<QAbstractButton *>()) {
                    if (button->isVisible())
                        targets << button;
                }
            }
            const auto receivers = [&] {
                QList<QWidget *> found;
                for (QWidget *target : targets)
                    found << page.childAt(target->mapTo(&page, target->rect().center()));
                return found;
            };
            presenter->popover()->setAttribute(Qt::WA_TransparentForMouseEvents);
            const QList<QWidget *> withoutCard = receivers();
            presenter->popover()->setAttribute(Qt::WA_TransparentForMouseEvents, false);
            const QList<QWidget *> withCard = receivers();
            for (int i = 0; i < targets.size(); ++i) {
                EXPECT_EQ(withCard[i], withoutCard[i])
                    << targets[i]->metaObject()->className() << " " << rectText(inPage(targets[i])) << " pressed on "
                    << (withCard[i] ? withCard[i]->metaObject()->className() : "nothing");
            }
            // Among them the bar and the button that adds a cut point.
            for (QWidget *target : {static_cast<QWidget *>(page.timelineView()->bar()),
                                    static_cast<QWidget *>(page.timelineView()->shortcutRow()->button(
                                        TimelineShortcutRow::Element::addCutPoint))}) {
                QWidget *receiver = withCard[targets.indexOf(target)];
                EXPECT_TRUE(receiver == target || target->isAncestorOf(receiver)) << target->metaObject()->className();
            }

            // A press on the card is the card's: it stays, and nothing beneath plays.
            const bool playing = video->isPlaying();
            QTest::mouseClick(presenter->card()->titleLabel(), Qt::LeftButton);
            EXPECT_TRUE(presenter->isPresented());
            EXPECT_EQ(video->isPlaying(), playing);

            // A press in the middle of the bar seeks there, and the guide goes.
            TimelineBar *bar = page.timelineView()->bar();
            const QPoint middle = bar->mapTo(&page, bar->rect().center());
            QWidget *receiver = page.childAt(middle);
            ASSERT_TRUE(receiver);
            const double before = video->currentTime();
            QTest::mouseClick(receiver, Qt::LeftButton, {}, receiver->mapFrom(&page, middle));
            EXPECT_NE(video->currentTime(), before);
            EXPECT_FALSE(presenter->isPresented());
        }
    }
}
