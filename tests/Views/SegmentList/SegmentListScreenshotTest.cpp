// The segment list beside the player with ten segments (one discarded, groups
// A and B), the export menu of a row open, a merge previewed on a seam with
// the statistics tooltip, and the quick-cut panel over the player, in the
// light and the dark appearance. Saved as PNG files into
// KADREL_SCREENSHOT_DIR for a person to look at; run under Xvfb. Skipped
// when the folder is not set.
#include "App/AppDelegate.h"
#include "App/AppDependencies.h"
#include "DesignSystem/Palette.h"
#include "Player/MpvPlayerBackend.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/GuidanceStore.h"
#include "Stores/HoverTooltipState.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Segment/SegmentListController.h"
#include "Stores/Segment/SegmentListModel.h"
#include "Stores/Video/VideoStore.h"
#include "Views/App/ReadyRootView.h"
#include "Views/App/SegmentListInstaller.h"
#include "Views/Export/SegmentExportMenuPopover.h"
#include "Views/Segment/QuickCutPanel.h"
#include "Views/SegmentList/CutSegmentsAvailableStats.h"
#include "Views/SegmentList/CutSegmentsListView.h"
#include "Views/SegmentList/SegmentRowButton.h"
#include "Views/SegmentList/SegmentRowOverlay.h"
#include "Views/SegmentList/SegmentSeamOverlay.h"
#include "support/AsyncTest.h"
#include "support/FakeSegmentExportRequester.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QListView>
#include <QPalette>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The window's area plus what floats over it (pop-overs are windows of their own).
bool saveScreen(QWidget *page, const QString &path)
{
    // The frame geometry is in screen coordinates, and window 0 stands for the whole screen, so a
    // pop-over lying over the page is caught as well. Whatever reaches beyond the page's frame is
    // cut off. The result is that of the save, so a folder that can't be written to fails the
    // caller's check.
    const QRect area = page->frameGeometry();
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(path);
}

// The condition never holds, so the wait runs its full time. Running out is the expected end here,
// which is why the result is dropped.
void settle(int ms)
{
    AsyncTest::waitUntil([] { return false; }, ms);
}

} // namespace

// Each appearance gets its own clip, configuration, stores and window, and yields three pictures,
// so a full run leaves six files. The assertions guard the state a picture needs, such as an
// overlay being visible. How the pictures look is left to the person viewing them.
TEST(SegmentListScreenshot, ListBesideThePlayerLightAndDark)
{
    const QString directory = qEnvironmentVariable("KADREL_SCREENSHOT_DIR");
    if (directory.isEmpty())
        GTEST_SKIP() << "KADREL_SCREENSHOT_DIR not set";
    // Creates missing parent folders too and accepts an existing folder. A failure here shows up
    // later, when the pictures are saved.
    QDir().mkpath(directory);

    // Declared outside the loop, so the clips and configuration folders of both passes stay on
    // disk until the test ends.
    QTemporaryDir home;

    const ColorAppearance previous = Palette::currentScheme();
    for (ColorAppearance scheme : {ColorAppearance::light, ColorAppearance::dark}) {
        const QString suffix = scheme == ColorAppearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
        // Must come before the page is built: the page's palette below is filled once from the
        // current scheme's colours.
        Palette::setCurrentScheme(scheme);
        // A clip of its own: the project kept beside the first would come back.
        const QString clip = QDir(home.path()).filePath(QStringLiteral("harbour-%1.mp4").arg(suffix));
        // Thirty seconds leave room for the last cut at 26.3 and for the duration check below.
        ASSERT_TRUE(TestMedia::makeClip(clip, 30));
        AppDelegate delegate;
        AppDependencies::Options options;
        // A separate folder for each appearance keeps settings written in the light pass out of
        // the dark one.
        options.configFolder = QDir(home.path()).filePath(QStringLiteral("config-") + suffix);
        options.makePlayerBackend = [] {
            MpvPlayerBackend::Options mpv;
            // mpv's null output plays no sound and needs no audio device, which a machine running
            // Xvfb may not have.
            mpv.audioOutput = QStringLiteral("null");
            return std::make_unique<MpvPlayerBackend>(mpv);
        };
        // The delegate is declared before the dependencies that hold its address, so it is
        // destroyed after them. The options are moved from and must not be read after this line.
        AppDependencies dependencies(MediaToolTestSupport::systemTools(), &delegate, std::move(options));
        VideoStore *video = dependencies.videoStore();
        CutPointStore *cuts = dependencies.cutPointStore();

        // The segment list in the side column, beside the player.
        dependencies.configStore()->setLandscapeSwapsSubtitleAndSegments(true);
        // Dismissed before the page exists, so these three guides are already done when it is
        // built. The loop after the cuts deals with a guide that becomes active later.
        for (GuidanceStore::Guide guide :
             {GuidanceStore::Guide::timeline, GuidanceStore::Guide::waveform, GuidanceStore::Guide::quickCut})
            dependencies.guidanceStore()->dismiss(guide);
        auto *page = new ReadyRootView(dependencies);
        // Declared after the dependencies, so the page is destroyed first, while the stores it
        // uses still exist. This also holds when an assertion leaves the test early.
        std::unique_ptr<ReadyRootView> owner(page);
        SegmentListInstaller::install(page, dependencies, [](const QString &) {});
        QuickCutEnvironment quickCut;
        quickCut.cutPointStore = cuts;
        quickCut.videoStore = video;
        quickCut.presetStore = dependencies.presetStore();
        quickCut.configStore = dependencies.configStore();
        quickCut.settingsRouter = dependencies.settingsRouter();
        quickCut.toastStore = dependencies.toastStore();
        page->setQuickCutPanel(new QuickCutPanel(quickCut));
        QPalette panel = page->palette();
        panel.setColor(QPalette::Window, Palette::surfacePanel());
        panel.setColor(QPalette::WindowText, Palette::textPrimary());
        page->setPalette(panel);
        // Makes Qt paint the palette's Window colour behind the page; without it the panel colour
        // set above might not show.
        page->setAutoFillBackground(true);
        // Wider than it is high, because the swap of subtitles and segments set above concerns the
        // landscape layout.
        page->resize(1400, 900);
        page->show();
        // The pictures are taken from the screen, so the window has to be really shown there
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page));

        AsyncTest::run(video->loadVideo(clip));
        // The cuts below seek as far as 26.3, so the duration has to be known before the first of
        // them.
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return video->duration() > 29.0; }, 20000));
        // The cut call takes no time, so each seek decides where the cut falls. Nine cuts make ten
        // segments, counted from 0: segment 0 runs from 0 to 2.5, segment 3 from 8.2 to 11.0,
        // segment 5 from 14.4 to 17.0 and segment 9 from 26.3 to the end.
        for (double t : {2.5, 5.0, 8.2, 11.0, 14.4, 17.0, 20.5, 23.0, 26.3}) {
            video->seekTo(t);
            cuts->addCutPoint();
        }
        cuts->toggleDiscardSegment(3);
        cuts->setSegmentGroup(1, QStringLiteral("A"));
        cuts->setSegmentGroup(2, QStringLiteral("A"));
        cuts->setSegmentGroup(5, QStringLiteral("B"));
        cuts->setSegmentGroup(6, QStringLiteral("B"));
        cuts->setSegmentName(0, QStringLiteral("Opening shot"));
        cuts->setSegmentName(5, QStringLiteral("Harbour interview"));
        // 12.0 lies inside segment 4, from 11.0 to 14.4, which is neither discarded nor in a
        // group.
        video->seekTo(12.0);
        // First-run guides would cover the quick-cut panel.
        GuidanceStore *guidance = dependencies.guidanceStore();
        // Looks six times, 400 ms apart, because another guide may come up only after the one
        // before it has been dismissed.
        for (int i = 0; i < 6; ++i) {
            settle(400);
            if (const auto guide = guidance->activeGuide())
                guidance->dismiss(*guide);
        }

        const QList<CutSegmentsListView *> lists = page->findChildren<CutSegmentsListView *>();
        CutSegmentsListView *list = nullptr;
        // The page can hold more than one list, and the hover steps below work only on one that is
        // shown.
        for (CutSegmentsListView *candidate : lists) {
            if (candidate->isVisible())
                list = candidate;
        }
        ASSERT_TRUE(list);
        FakeSegmentExportRequester exports;
        list->controller()->setExportRequester(&exports);
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return list->listView()->isVisible(); }));
        settle(600);

        // A row's export menu open.
        QListView *view = list->listView();
        // Seams have rows of their own, so a segment's number has to be turned into a model row.
        // The rectangle is in viewport coordinates, which is why the mouse moves go to the
        // viewport and not to the view.
        const QRect row = view->visualRect(list->controller()->model()->index(SegmentListModel::rowOfSegment(2)));
        QTest::mouseMove(view->viewport(), row.center());
        // The export button sits on an overlay that appears on hover, so the click has to wait for
        // it.
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return list->rowOverlay()->isVisible(); }));
        list->rowOverlay()->exportMenuButton()->click();
        ASSERT_TRUE(AsyncTest::waitUntil([] { return QApplication::activePopupWidget() != nullptr
                                                  || !qApp->findChildren<SegmentExportMenuPopover *>().isEmpty(); }));
        settle(500);
        EXPECT_TRUE(saveScreen(page, QDir(directory).filePath(QStringLiteral("segment-list-export-menu-%1.png").arg(suffix))));
        // The menu has to be gone before the next picture, since a screen grab would catch it over
        // the list.
        for (QWidget *popup : QApplication::topLevelWidgets()) {
            if (qobject_cast<SegmentExportMenuPopover *>(popup))
                popup->close();
        }
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        settle(200);

        // A merge previewed on a seam, and the statistics tooltip.
        const QModelIndex seamIndex = list->controller()->model()->index(SegmentListModel::rowOfSeam(4));
        view->scrollTo(seamIndex);
        settle(300);
        // Read only after scrolling has settled, because scrolling moves the row and an earlier
        // rectangle would send the mouse to the wrong place.
        const QRect seam = view->visualRect(seamIndex);
        QTest::mouseMove(view->viewport(), seam.center());
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return list->seamOverlay()->isVisible(); }));
        // The button is sent its enter event directly, while the pointer stays at the seam's
        // centre, where it brought up the overlay.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(list->seamOverlay()->keepUpperButton(), &enter);
        // Set on the state and not with the mouse: the picture needs the seam and the statistics
        // hovered at once, which one pointer can't do.
        list->statsLine()->tooltipState()->setAnchorHovered(true);
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return list->statsLine()->tooltip() != nullptr; }));
        settle(500);
        EXPECT_TRUE(saveScreen(page, QDir(directory).filePath(QStringLiteral("segment-list-merge-%1.png").arg(suffix))));

        // The list alone at a compact width.
        EXPECT_TRUE(list->grab().save(QDir(directory).filePath(QStringLiteral("segment-list-card-%1.png").arg(suffix))));
        // The requester is a local declared after the page's owner, so it goes away first.
        // Clearing it keeps the controller from holding a dangling pointer while the page is torn
        // down.
        list->controller()->setExportRequester(nullptr);
    }
    Palette::setCurrentScheme(previous);
}
