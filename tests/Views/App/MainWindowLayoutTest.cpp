// The main window at small sizes with a clip and its subtitles open: the side
// panel never covers the picture or the controls under it (it narrows, or
// gives way, first), and the subtitle on the picture keeps all of its text,
// clear of the waveform strip and the quick-cut panel over the picture.
#include "App/AppBootstrap.h"
#include "App/AppDependencies.h"
#include "Commands/KadrelCommands.h"
#include "Localization/LanguagePackCatalog.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Models/Subtitle/SubtitleLineBreaker.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Video/VideoStore.h"
#include "Views/App/EditorLayout.h"
#include "Views/App/KadrelMainWindow.h"
#include "Views/App/PlayerStage.h"
#include "Views/App/ReadyRootView.h"
#include "Views/App/SectionCard.h"
#include "Views/Segment/QuickCutPanel.h"
#include "Views/Subtitle/SubtitleOverlay.h"
#include "Views/Timeline/TimelineView.h"
#include "Views/SegmentList/CutSegmentsListView.h"
#include "Views/SegmentList/SegmentListDelegate.h"
#include "Views/Waveform/WaveformView.h"
#include "Models/WindowPlacement.h"
#include "support/AsyncTest.h"
#include "support/EditorWindowFixture.h"
#include "support/WidgetReach.h"
#include "support/FakePlayerBackend.h"
#include "support/TestMedia.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QDir>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Three long lines, as a recogniser hands over a long sentence.
const QString threeLines = QStringLiteral(
    "and when we finally reached the top of the hill the whole valley opened up below us\n"
    "with the river shining in the late sun and the little town on the far side of it\n"
    "so we sat down on the grass and nobody said a word for a very long time after that");

QRect inWindow(const QWidget *widget)
{
    return {widget->mapTo(widget->window(), QPoint()), widget->size()};
}

std::string describe(const QRect &r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "×" +
           std::to_string(r.height());
}

struct MainWindowLayoutTest : ::testing::Test, MainWindowFixture {
    // The main window with a clip of `size` open and, with `subtitles`, one
    // cue of `text` (three long lines unless told) on screen.
    ReadyRootView *openClip(const QString &size = QStringLiteral("640x360"), bool subtitles = true,
                            const QString &text = threeLines)
    {
        const QString clip = QDir(home.path()).filePath(QStringLiteral("valley.mp4"));
        if (!TestMedia::makeClip(clip, 4, size))
            return nullptr;
        if (subtitles) {
            SubtitleDocument document;
            document.language = QStringLiteral("en");
            SubtitleCue cue;
            cue.id = SubtitleCue::positionalId(1);
            cue.startMs = 0;
            cue.endMs = 4000;
            cue.text = text;
            document.cues.push_back(cue);
            SubtitleDocumentRepository().save(document, clip);
        }
        return open(clip);
    }

    // Resizes the window and waits until the player store and the editor have followed.
    void resizeTo(QSize size)
    {
        window->resize(size);
        EditorLayout *editor = window->readyView()->editorLayout();
        VideoStore *video = bootstrap->state().dependencies->videoStore();
        AsyncTest::waitUntil([&] {
            return video->contentWidth() == editor->width() && video->contentHeight() == editor->height();
        });
        QCoreApplication::processEvents();
    }

    // The panel beside the player (the side column or the portrait panel)
    // covers nothing of the player's column, and nothing of it is cut off.
    void expectPanelClear(QWidget *panel)
    {
        ReadyRootView *ready = window->readyView();
        EditorLayout *editor = ready->editorLayout();
        SubtitleOverlay *overlay = ready->playerStage()->subtitleOverlay();
        const QRect side = inWindow(panel);
        EXPECT_TRUE(window->rect().contains(side)) << describe(side);
        const QRect picture = overlay->pictureRect().toAlignedRect().translated(inWindow(overlay).topLeft());
        QList<std::pair<const char *, QRect>> clear = {{"primary column", inWindow(editor->primaryColumn())},
                                                      {"player stage", inWindow(ready->playerStage())},
                                                      {"picture", picture},
                                                      {"timeline and its controls", inWindow(ready->timelineView())}};
        if (editor->primaryCard()->isVisible())
            clear.append({"list under the player", inWindow(editor->primaryCard())});
        for (QAbstractSlider *slider : ready->timelineView()->findChildren<QAbstractSlider *>())
            if (slider->isVisibleTo(window.get()))
                clear.append({"slider under the timeline", inWindow(slider)});
        for (const auto &[what, rect] : clear)
            EXPECT_FALSE(rect.intersects(side)) << what << " " << describe(rect) << " under the panel " << describe(side);
        // Each of the panel's buttons is whole inside it.
        for (QAbstractButton *button : panel->findChildren<QAbstractButton *>()) {
            if (!button->isVisibleTo(window.get()))
                continue;
            const QRect placed = inWindow(button);
            for (QWidget *holder = button->parentWidget(); holder != panel->parentWidget(); holder = holder->parentWidget())
                EXPECT_TRUE(inWindow(holder).contains(placed))
                    << button->metaObject()->className() << " " << button->text().toStdString() << " at "
                    << describe(placed) << " outside " << holder->metaObject()->className() << " "
                    << describe(inWindow(holder));
        }
    }
};

const QSize kSizes[] = {QSize(780, 520), QSize(800, 600), QSize(720, 980)};

std::string named(QSize size)
{
    return std::to_string(size.width()) + "×" + std::to_string(size.height());
}

} // namespace

TEST_F(MainWindowLayoutTest, AtSmallSizesThePanelLeavesThePictureAndItsControlsAlone)
{
    ReadyRootView *ready = openClip();
    ASSERT_TRUE(ready);
    ConfigStore *config = bootstrap->state().dependencies->configStore();
    EditorLayout *editor = ready->editorLayout();
    PlayerStage *stage = ready->playerStage();
    SubtitleOverlay *overlay = stage->subtitleOverlay();
    for (const bool swapped : {false, true}) {
        config->setLandscapeSwapsSubtitleAndSegments(swapped);
        for (const QSize size : kSizes) {
            SCOPED_TRACE(named(size) + (swapped ? ", the segment list beside the player" : ""));
            resizeTo(size);
            ASSERT_TRUE(AsyncTest::waitUntil([&] { return overlay->isVisible() && !overlay->textLines().isEmpty(); }));
            ASSERT_FALSE(editor->isPortrait());
            // The panel is there, narrowed to what the player leaves it.
            ASSERT_TRUE(editor->sideColumn()->isVisible());
            expectPanelClear(editor->sideColumn());

            // The cue on the picture: every word of it, inside the stage, nothing under the panel.
            const QRect text = overlay->textRect().toAlignedRect().translated(inWindow(overlay).topLeft());
            EXPECT_EQ(overlay->textLines().join(QLatin1Char(' ')).simplified(), threeLines.simplified());
            EXPECT_TRUE(inWindow(stage).contains(text)) << describe(text) << " in " << describe(inWindow(stage));
            EXPECT_FALSE(text.intersects(inWindow(editor->sideColumn()))) << describe(text);
        }
    }
}

TEST_F(MainWindowLayoutTest, WithoutSubtitlesOrBesideAnUprightClipThePanelLeavesThePlayerAlone)
{
    const struct {
        const char *what;
        const char *clip;
        bool subtitles;
        bool portrait;
    } cases[] = {
        {"a landscape clip without subtitles: the toolbar offers to recognise", "640x360", false, false},
        {"an upright clip with subtitles", "360x640", true, true},
        {"a nearly square upright clip", "400x500", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        close();
        ReadyRootView *ready = openClip(QString::fromLatin1(c.clip), c.subtitles);
        ASSERT_TRUE(ready);
        EditorLayout *editor = ready->editorLayout();
        for (const QSize size : kSizes) {
            SCOPED_TRACE(named(size));
            resizeTo(size);
            ASSERT_EQ(editor->isPortrait(), c.portrait);
            QWidget *panel = c.portrait ? editor->portraitPanel() : editor->sideColumn();
            ASSERT_TRUE(panel->isVisible());
            expectPanelClear(panel);
        }
    }
}

TEST_F(MainWindowLayoutTest, TheSubtitleKeepsClearOfTheWaveformStripAndTheQuickCutPanel)
{
    // A long sentence as recognition now lays it out: two balanced lines.
    const QString recognised = SubtitleLineBreaker::broken(
        QStringLiteral("the flesh of the hare is tender and the stew was ready before the light had gone"));
    ASSERT_EQ(recognised.count(QLatin1Char('\n')), 1);
    ReadyRootView *ready = openClip(QStringLiteral("640x360"), true, recognised);
    ASSERT_TRUE(ready);
    ASSERT_TRUE(player);
    const auto &dependencies = bootstrap->state().dependencies;
    VideoStore *video = dependencies->videoStore();
    CutPointStore *cuts = dependencies->cutPointStore();
    player->reportStatus(PlayerBackend::ItemStatus::readyToPlay, 4);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return video->duration() > 3.5; }));
    video->setWaveVisible(true);
    PlayerStage *stage = ready->playerStage();
    SubtitleOverlay *overlay = stage->subtitleOverlay();
    ASSERT_TRUE(cuts->isQuickCutPanelVisible());
    auto *panel = qobject_cast<QuickCutPanel *>(stage->quickCutPanel());
    ASSERT_TRUE(panel);
    WaveformView *strip = ready->waveformView();
    ASSERT_TRUE(strip);

    // One row with no cut; cuts at 1 s and 3 s give two rows at the first
    // segment and three in the middle one.
    const auto rowsAt = [&](int rows) {
        if (rows == 1) {
            cuts->clearAllCutPoints();
            video->seekTo(2);
        } else {
            if (cuts->cutPoints().isEmpty()) {
                for (const double t : {1.0, 3.0}) {
                    video->seekTo(t);
                    cuts->addCutPoint();
                }
            }
            video->seekTo(rows == 2 ? 0.5 : 2);
        }
        player->completeAllSeeks();
        return AsyncTest::waitUntil([&] { return panel->rows().size() == rows; });
    };
    // The player's stage at 780 × 539 is 195 high: three rows (108) end 120
    // above its bottom only by starting at its top, leaving 7 points above
    // the strip. There nothing can make room, and the cue goes over the strip.
    const struct {
        QSize window;
        int rows;
        bool overStrip;
    } cases[] = {
        {{780, 539}, 1, false}, {{780, 539}, 2, false}, {{780, 539}, 3, true},
        {{800, 600}, 1, false}, {{800, 600}, 2, false}, {{800, 600}, 3, false},
        {{1280, 800}, 1, false}, {{1280, 800}, 2, false}, {{1280, 800}, 3, false},
    };
    // Drawn over the strip where it must be, rather than dimmed under it.
    EXPECT_GT(stage->children().indexOf(overlay), stage->children().indexOf(strip));
    for (const auto &[size, rows, overStrip] : cases) {
        SCOPED_TRACE(named(size) + ", " + std::to_string(rows) + " panel rows");
        ASSERT_TRUE(rowsAt(rows));
        resizeTo(size);
        ASSERT_TRUE(AsyncTest::waitUntil([&] {
            return overlay->isVisible() && strip->isVisible() && panel->isVisible()
                && panel->height() == rows * QuickCutLayout::kRowHeight;
        }));
        // What the overlay draws: its lines and the shadow under them.
        const QRect text =
            overlay->textRect().adjusted(0, 0, 0, 2).toAlignedRect().translated(inWindow(overlay).topLeft());
        // Every word, in the cue's own two lines.
        EXPECT_EQ(overlay->textLines().join(QLatin1Char('\n')), recognised);
        EXPECT_TRUE(inWindow(stage).contains(text)) << describe(text) << " in " << describe(inWindow(stage));
        EXPECT_FALSE(text.intersects(inWindow(panel)))
            << describe(text) << " under the panel " << describe(inWindow(panel));
        EXPECT_EQ(text.intersects(inWindow(strip)), overStrip)
            << describe(text) << " and the strip " << describe(inWindow(strip));
    }
}

// Half a laptop screen (680 wide, upright) and an 800 × 600 screen, in every
// built-in language: the main window opens wholly on the screen, and every
// control of the editor (the header's, the player's, the segment rows', the
// subtitle panel's, the first-run guide's) is inside it and within reach. On
// the narrow screen the subtitle panel stands under the segment list, and the
// picture takes the editor's width.
TEST_F(MainWindowLayoutTest, OnANarrowAndAnSvgaScreenEveryControlIsWithinReach)
{
    ReadyRootView *ready = openClip(QStringLiteral("640x360"), false);
    ASSERT_TRUE(ready);
    ASSERT_TRUE(player);
    const auto &dependencies = bootstrap->state().dependencies;
    VideoStore *video = dependencies->videoStore();
    CutPointStore *cuts = dependencies->cutPointStore();
    player->reportStatus(PlayerBackend::ItemStatus::readyToPlay, 4);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return video->duration() > 3.5; }));
    for (const double t : {0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5}) {
        video->seekTo(t);
        player->completeAllSeeks();
        cuts->addCutPoint();
    }
    ASSERT_EQ(cuts->cutPoints().size(), 7);
    EditorLayout *editor = ready->editorLayout();
    const struct {
        QRect screen;
        bool stacked;
    } screens[] = {{QRect(0, 0, 680, 1150), true}, {QRect(0, 0, 800, 600), false}}; // stacked: may stand under
    for (const QString &language : LanguagePackCatalog::builtInIDs()) {
        SCOPED_TRACE(language.toStdString());
        ScopedLanguage shown{language};
        for (const auto &[screen, stacked] : screens) {
            SCOPED_TRACE(named(screen.size()));
            const QRect placed = WindowPlacement::initialGeometry(QSize(1280, 800), window->minimumSize(), screen);
            EXPECT_TRUE(screen.contains(placed.marginsAdded(WindowPlacement::frameAllowance)))
                << describe(placed) << " at least " << window->minimumWidth() << "×" << window->minimumHeight();
            window->setGeometry(placed);
            resizeTo(placed.size());
            // Where the subtitle panel has no room beside the player (a narrow
            // window, a language of long labels) it stands under the list, and
            // the picture takes the whole width.
            if (stacked)
                ASSERT_TRUE(AsyncTest::waitUntil([&] { return editor->isStacked() || editor->sideColumn()->isVisible(); }));
            else
                ASSERT_TRUE(AsyncTest::waitUntil([&] { return !editor->isStacked(); }));
            QCoreApplication::processEvents();
            EXPECT_EQ(video->landscapeFullWidth(), editor->isStacked());
            // The subtitle panel, beside the player or under the list, never given way.
            ASSERT_TRUE(editor->sideCard()->isVisibleTo(window.get()));
            const QStringList out = WidgetReach::unreachableControls(window.get());
            EXPECT_TRUE(out.isEmpty()) << out.join(QStringLiteral("\n")).toStdString();

            // The segment list scrolled to its end shows its last row whole.
            CutSegmentsListView *segments = nullptr;
            for (CutSegmentsListView *shown : window->findChildren<CutSegmentsListView *>()) {
                if (shown->isVisibleTo(window.get()))
                    segments = shown;
            }
            ASSERT_TRUE(segments);
            QListView *list = segments->listView();
            // (The list lays itself out again after a language switch: scrolled
            // to the end of what its bar offers until that has settled.)
            const auto lastRow = [&] {
                return list->visualRect(list->model()->index(list->model()->rowCount() - 1, 0))
                    .translated(WidgetReach::inWindow(list->viewport()).topLeft());
            };
            const auto lastRowShown = [&] {
                list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
                return WidgetReach::shownInWindow(list->viewport()).contains(lastRow());
            };
            EXPECT_TRUE(AsyncTest::waitUntil(lastRowShown))
                << describe(lastRow()) << " in the shown part of the list "
                << describe(WidgetReach::shownInWindow(list->viewport()));
        }
    }
}

// An open clip at rest asks for no further layout anywhere in the window, at
// a laptop's size, an SVGA screen's and a narrow tall one's, beside a
// landscape clip and an upright one: a widget that answered each layout with
// a change that asked for the next kept a processor busy for as long as the
// window was open.
TEST_F(MainWindowLayoutTest, AnOpenClipAtRestAsksForNoFurtherLayout)
{
    struct LayoutRequests : QObject {
        int count = 0;
        QStringList where;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::LayoutRequest) {
                ++count;
                if (where.size() < 5)
                    where.append(QString::fromLatin1(watched->metaObject()->className()) + QLatin1Char(' ')
                                 + watched->objectName());
            }
            return false;
        }
    } requests;
    for (const char *clip : {"640x360", "360x640"}) {
        SCOPED_TRACE(clip);
        close();
        ReadyRootView *ready = openClip(QString::fromLatin1(clip));
        ASSERT_TRUE(ready);
        VideoStore *video = bootstrap->state().dependencies->videoStore();
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return !video->isWaveformLoading(); }));
        for (const QSize size : {QSize(1280, 800), QSize(800, 600), QSize(680, 1150)}) {
            SCOPED_TRACE(named(size));
            resizeTo(size);
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents();
            requests.count = 0;
            requests.where.clear();
            qApp->installEventFilter(&requests);
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents();
            qApp->removeEventFilter(&requests);
            EXPECT_EQ(requests.count, 0) << requests.where.join(QStringLiteral(", ")).toStdString();
        }
    }
}
