// The subtitle part of the portrait panel: without cues a plain card with the
// compact toolbar and a list of limited height; with cues the foldable
// section with the number of cues beside its title, a number that follows
// the single-segment mode and the segment under the playhead.
#include "App/AppDependencies.h"
#include "DesignSystem/Components/Badge.h"
#include "DesignSystem/Components/CollapsibleSectionTitle.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Root.h"
#include "Localization/LocalizationStore.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/EditorWindowFixture.h"
#include "support/SubtitleStoresFixture.h"
#include "Views/App/EditorLayout.h"
#include "Views/App/PanelCollapsibleSection.h"
#include "Views/App/ReadyRootView.h"
#include "Views/App/SectionCard.h"
#include "Views/Subtitle/SubtitleActions.h"
#include "Views/Subtitle/SubtitleListView.h"
#include "Views/Subtitle/SubtitleSectionTrailing.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using SubtitleTestDocuments::documentWith;

// Tests the header part by itself, without a window or an editor around it, so that the number can
// be checked against the stores alone.
class SubtitleSectionCountTest : public ::testing::Test, protected SubtitleStoresFixture
{
protected:
    // The environment is taken last, once the stores and the configuration it is to hand to the
    // widget exist.
    void SetUp() override
    {
        makeSubtitleStores();
        makeConfiguration();
        env = subtitleEnvironment();
    }

    SubtitlePanelEnvironment env;
};

TEST_F(SubtitleSectionCountTest, CountsEveryCueOrThoseOfTheActiveSegmentAndHidesAtZero)
{
    // Segments [0, 10), [10, 20), [20, 60].
    loadReadyVideoWithCuts(QStringLiteral("/videos/v.mp4"), 60, {10, 20});
    // One widget lives through all the steps below. It is never told to refresh, so each new
    // number has to come from its following the stores.
    SubtitleSectionTrailing trailing(env);
    ASSERT_NE(trailing.actions(), nullptr);

    struct Step {
        const char *what;
        std::function<void()> act;
        int count;
    };
    // The steps build on each other and must run in this order. For the middle segment [10, 20),
    // the cues 9-11, 12-13, 19.5-21 and 2-28 overlap, which gives 4, while 5-10 only touches its
    // start. For [20, 60] the cues 19.5-21, 20-25 and 2-28 remain, which gives 3. Removing cut 1,
    // the one at 20, joins the two into [10, 60], where all but 5-10 count, which gives 5.
    const Step steps[] = {
        {"no document", [] {}, 0},
        {"six cues",
         [&] {
             subtitles.applyImportedDocument(
                 documentWith({{5, 10}, {9, 11}, {12, 13}, {19.5, 21}, {20, 25}, {2, 28}}));
         },
         6},
        // Single-segment mode: the cues overlapping [0, 10); touching its end is not overlapping.
        {"single segment, first segment", [&] { subtitles.setOnlySegmentSubtitle(true); }, 3},
        {"playhead into the middle segment", [&] { store->seekTo(15); }, 4},
        {"playhead within the same segment", [&] { store->seekTo(16); }, 4},
        {"playhead into the last segment", [&] { store->seekTo(40); }, 3},
        {"the middle cut point removed: [10, 60]", [&] { cuts->removeCutPoint(1, -1); }, 5},
        {"all cues again", [&] { subtitles.setOnlySegmentSubtitle(false); }, 6},
        {"an empty document", [&] { subtitles.applyImportedDocument(documentWith({})); }, 0},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(trailing.count(), s.count);
        // The widget is never shown, so isVisible() would be false at every step. isHidden() tells
        // whether the badge itself was hidden. Its text is checked only above zero, since a hidden
        // badge has nothing to read.
        EXPECT_EQ(!trailing.countBadge()->isHidden(), s.count > 0);
        if (s.count > 0) {
            EXPECT_EQ(trailing.countBadge()->text(), L10n::plural(L10nKeys::Root::subtitleCount, s.count));
        }
    }
}

// The whole window, as the application puts it together, on a portrait clip.
class SubtitlePortraitPanelTest : public ::testing::Test
{
protected:
    // Builds the window, loads a 2 second portrait clip and returns only when the portrait panel
    // is on screen. The raw pointers kept here belong to the window and are valid only as long as
    // it lives.
    void SetUp() override
    {
        clip = QDir(home.path()).filePath(QStringLiteral("tall.mp4"));
        ASSERT_TRUE(EditorWindow::makePictureClip(clip, QStringLiteral("240x426"), 2));
        window = std::make_unique<EditorWindow>(
            EditorWindow::Options{QDir(home.path()).filePath(QStringLiteral("config")), EditorWindow::Player::fake, {}});
        dependencies = &window->dependencies();
        page = &window->page();
        page->resize(1100, 900);
        page->show();
        AsyncTest::run(dependencies->videoStore()->loadVideo(clip));
        // Read after the load and checked at once, because the wait below and every test go
        // through this pointer.
        editor = page->editorLayout();
        ASSERT_NE(editor, nullptr);
        // Both conditions are needed: the layout has to have turned to portrait for this clip, and
        // its panel has to be visible before any test asks about visibility inside it.
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return editor->isPortrait() && editor->portraitPanel()->isVisible(); },
                                         20000));
    }

    PanelCollapsibleSection *section(SidePanel panel) const { return editor->portraitSection(panel); }
    // A section sits in a card, its parent widget, and it is the card that is shown or hidden.
    // Asking the section itself would miss a hidden card.
    static bool cardShown(PanelCollapsibleSection *s) { return !s->parentWidget()->isHidden(); }

    // Members are destroyed in reverse order, so the order here matters: the window goes before
    // the temporary folder that holds its clip and configuration, and the language is given up
    // last.
    ScopedLanguage language{QStringLiteral("en")};
    QTemporaryDir home;
    QString clip;
    std::unique_ptr<EditorWindow> window;
    AppDependencies *dependencies = nullptr;
    ReadyRootView *page = nullptr;
    EditorLayout *editor = nullptr;
};

// Walks one window through no cues, cues, no cues again and a change of language. Each part starts
// from the state the one before it left, so the steps cannot be reordered.
TEST_F(SubtitlePortraitPanelTest, PlaceholderUntilThereAreCuesThenTheFoldableSection)
{
    SubtitleStore *subtitles = dependencies->subtitleStore();
    PanelCollapsibleSection *placeholder = editor->subtitlePlaceholder();
    PanelCollapsibleSection *subtitleSection = section(SidePanel::subtitles);
    PanelCollapsibleSection *segmentSection = section(SidePanel::segments);

    // No cues: the placeholder card, and no subtitle section.
    ASSERT_TRUE(editor->subtitlePlaceholderCard()->isVisible());
    EXPECT_FALSE(cardShown(subtitleSection));
    EXPECT_FALSE(placeholder->isCollapsible());
    EXPECT_TRUE(placeholder->plainTitle()->isVisible());
    // The literal proves that the English text is really there, while the key below ties it to the
    // right entry. The same literal is used at the end to show that the title has changed.
    EXPECT_EQ(placeholder->plainTitle()->text(), QStringLiteral("Subtitles"));
    EXPECT_EQ(placeholder->plainTitle()->text(), L10n::text(L10nKeys::Root::panelSubtitle));
    EXPECT_EQ(placeholder->plainTitle()->font(), Typography::title());
    // This toolbar and the list found below are kept for the whole test, so that later checks can
    // compare pointers and show that the same widgets move between placeholder and section.
    auto *trailing = qobject_cast<SubtitleSectionTrailing *>(placeholder->headerTrailing());
    ASSERT_NE(trailing, nullptr);
    EXPECT_TRUE(trailing->actions()->isVisible()) << "the compact toolbar beside the title";
    EXPECT_FALSE(trailing->countBadge()->isVisible());
    EXPECT_GT(trailing->actions()->geometry().left(), placeholder->plainTitle()->geometry().right())
        << "the toolbar sits right of the title";
    auto *list = qobject_cast<SubtitleListView *>(placeholder->body());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->actions(), nullptr) << "the list without its own header";
    EXPECT_EQ(list->countBadge(), nullptr);
    // Lay out what is pending, so that the geometry below is the placed one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The list must get at least its minimum height and at most the cap of the placeholder, so a
    // long list cannot push the segments away.
    EXPECT_GE(list->height(), list->minimumSizeHint().height());
    EXPECT_LE(list->height(), EditorLayout::kPlaceholderListHeight);
    // With neither cues nor marks the segment section is alone: plain title, always open.
    EXPECT_TRUE(cardShown(segmentSection));
    EXPECT_FALSE(segmentSection->isCollapsible());
    EXPECT_FALSE(segmentSection->isCollapsed());
    // The two cards are compared, not the section with the card, because a section's geometry is
    // measured inside its own card.
    EXPECT_LT(editor->subtitlePlaceholderCard()->geometry().bottom(), segmentSection->parentWidget()->geometry().top())
        << "the placeholder above the segments";

    // Cues arrive: the section takes the placeholder's place, with the same list and toolbar.
    subtitles->applyImportedDocument(documentWith({{0.2, 0.6}, {0.8, 1.2}, {1.4, 1.8}}));
    // Nothing waits between the import and these checks, so the swap has to be complete when
    // applyImportedDocument returns.
    EXPECT_TRUE(editor->subtitlePlaceholderCard()->isHidden());
    ASSERT_TRUE(cardShown(subtitleSection));
    EXPECT_TRUE(subtitleSection->isCollapsible());
    EXPECT_FALSE(subtitleSection->isCollapsed());
    EXPECT_EQ(subtitleSection->title(), L10n::text(L10nKeys::Root::panelSubtitleList));
    // The very same list and toolbar, not copies: whatever they hold survives the move.
    EXPECT_EQ(subtitleSection->body(), list);
    EXPECT_EQ(subtitleSection->headerTrailing(), trailing);
    // QWIDGETSIZE_MAX is Qt's value for no maximum. The cap set for the placeholder stays on the
    // widget unless it is lifted when the list moves.
    EXPECT_EQ(list->maximumHeight(), QWIDGETSIZE_MAX) << "the section's list is not capped";
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(trailing->actions()->isVisible());
    EXPECT_TRUE(trailing->countBadge()->isVisible());
    EXPECT_EQ(trailing->countBadge()->text(), L10n::plural(L10nKeys::Root::subtitleCount, 3));
    // With a second section on show the segments may fold, which they could not while they stood
    // alone.
    EXPECT_TRUE(segmentSection->isCollapsible());

    // Fold the segments, then the cues go: the segments reopen and the placeholder returns.
    QTest::mouseClick(segmentSection->collapsibleTitle(), Qt::LeftButton);
    // Without this the check below that the segments are open again would pass even if the click
    // had done nothing.
    ASSERT_TRUE(segmentSection->isCollapsed());
    subtitles->applyImportedDocument(documentWith({}));
    EXPECT_TRUE(editor->subtitlePlaceholderCard()->isVisible());
    EXPECT_FALSE(cardShown(subtitleSection));
    EXPECT_EQ(placeholder->body(), list);
    // The cap that was lifted for the section has to return together with the placeholder.
    EXPECT_EQ(list->maximumHeight(), EditorLayout::kPlaceholderListHeight);
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(segmentSection->isCollapsible());
    EXPECT_FALSE(segmentSection->isCollapsed());

    // A folded subtitle section comes back folded with the next cues.
    subtitles->applyImportedDocument(documentWith({{0.2, 0.6}}));
    // This time the subtitles are folded and the segments stay open. The fold must outlast the
    // time in which the section is gone, and the segments must remain open throughout, so that
    // something is always open.
    QTest::mouseClick(subtitleSection->collapsibleTitle(), Qt::LeftButton);
    EXPECT_TRUE(subtitleSection->isCollapsed());
    subtitles->applyImportedDocument(documentWith({}));
    EXPECT_FALSE(segmentSection->isCollapsed());
    subtitles->applyImportedDocument(documentWith({{0.2, 0.6}}));
    EXPECT_TRUE(subtitleSection->isCollapsed());
    EXPECT_FALSE(segmentSection->isCollapsed());

    // Another language: the titles follow.
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("ja")));
    // The event is sent by hand to the top-level window. sendEvent delivers it before returning,
    // so the titles can be checked straight away. The expected texts are looked up again after the
    // switch and so are in the new language.
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(page->window(), &change);
    EXPECT_EQ(placeholder->title(), L10n::text(L10nKeys::Root::panelSubtitle));
    EXPECT_EQ(subtitleSection->title(), L10n::text(L10nKeys::Root::panelSubtitleList));
    EXPECT_EQ(segmentSection->title(), L10n::text(L10nKeys::Root::panelSegmentList));
    // Rules out that both sides of the comparisons above are still English.
    EXPECT_NE(placeholder->title(), QStringLiteral("Subtitles"));
}

} // namespace

// Checks the order of two updates that a single seek sets off: the current cue has to change
// first, so that whoever hears of the new segment can already read the right cue.
TEST_F(SubtitlePortraitPanelTest, ThePlayheadMovesTheCurrentCueBeforeTheSegmentList)
{
    SubtitleStore *subtitles = dependencies->subtitleStore();
    CutPointStore *cuts = dependencies->cutPointStore();
    VideoStore *video = dependencies->videoStore();
    // The seeks go up to 1.3 seconds and the last cue ends at 1.6, so the length of the 2 second
    // clip has to be known first.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return video->duration() > 1.5; }, 20000));
    // The cut is made at the playhead, which splits the clip at 1.0 second. Going back to 0.1
    // makes the first segment active again before anyone listens, so this preparation leaves no
    // entry in the record below.
    video->seekTo(1.0);
    cuts->addCutPoint();
    video->seekTo(0.1);
    // One cue in each segment, so moving to the second cue also means entering the second segment.
    subtitles->applyImportedDocument(documentWith({{0.2, 0.6}, {1.2, 1.6}}));

    // The segment list learns of a new segment with the cue of that moment already current.
    std::vector<int> cueWhenTheSegmentChanged;
    // The lambda runs while the signal is being sent, so it records the highlighted cue as it
    // stands at that moment and not after the seek has finished.
    QObject::connect(cuts, &CutPointStore::lastActiveSegmentIndexChanged, page,
                     [&] { cueWhenTheSegmentChanged.push_back(subtitles->lastHighlightedIndex()); });
    // 0.3 lies in the first cue and still in the first segment, so the cue changes but no segment
    // change is recorded.
    video->seekTo(0.3);
    EXPECT_EQ(subtitles->currentSubtitle(), QStringLiteral("cue 1"));
    // 1.3 changes cue and segment in one seek, the case in which the order matters.
    video->seekTo(1.3);
    EXPECT_EQ(subtitles->currentSubtitle(), QStringLiteral("cue 2"));
    EXPECT_EQ(cuts->lastActiveSegmentIndex(), 1);
    // A single entry with index 1, the second cue. A 0 here would mean that the segment was
    // announced while the first cue was still current, and a further entry that the change was
    // announced more than once.
    EXPECT_EQ(cueWhenTheSegmentChanged, (std::vector<int>{1}));
}
