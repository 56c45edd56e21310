// Where the points-of-interest list sits beside the player: its card under
// the subtitle list in the landscape side column (shown only while there are
// marks, and letting the card above it fold), and its section in the portrait
// panel with the number of marks, under the rule that some shown section
// stays open.
#include "DesignSystem/Components/Badge.h"
#include "DesignSystem/Components/CollapsibleSectionTitle.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Root.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/LandscapePanelStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Views/App/EditorLayout.h"
#include "Views/App/PanelCollapsibleSection.h"
#include "Views/App/SectionCard.h"
#include "Views/App/SubtitlePoiPanelInstaller.h"
#include "Views/Subtitle/SubtitleListView.h"
#include "Views/Subtitle/SubtitlePoiList.h"
#include "support/SubtitleStoresFixture.h"

#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using SubtitleTestDocuments::documentWith;

class SubtitlePoiPlacementTest : public ::testing::Test, protected SubtitleStoresFixture
{
protected:
    void SetUp() override
    {
        makeSubtitleStores();
        makeConfiguration();
    }

    // A video of that shape, three cues, and the editor with every list in place.
    void open(int width, int height)
    {
        loadReadyVideo(QStringLiteral("/videos/v.mp4"), 60, width, height);
        store->updateContentSize(1010, 700);
        subtitles.applyImportedDocument(documentWith({{1, 3}, {6, 8}, {11, 13}}));

        auto *playerArea = new QWidget();
        auto *column = new QVBoxLayout(playerArea);
        auto *stage = new QWidget(playerArea);
        column->addWidget(stage, 1);
        editor = std::make_unique<EditorLayout>(store.get(), config.get(), &panels, playerArea, stage);
        env = subtitleEnvironment();
        env.landscapePanelStore = &panels;
        editor->setSidePanel(SidePanel::segments, {label("segments"), label("segments"), nullptr});
        subtitleList = new SubtitleListView(env, {true, true});
        editor->setSidePanel(SidePanel::subtitles, {subtitleList, new SubtitleListView(env, {false, false}), nullptr});
        SubtitlePoiPanelInstaller::install(editor.get(), env);
        editor->resize(1010, 700);
        editor->show();
    }

    static QWidget *label(const char *name)
    {
        auto *l = new QLabel(QString::fromLatin1(name));
        l->setObjectName(QString::fromLatin1(name));
        return l;
    }

    SubtitlePanelEnvironment env;
    std::unique_ptr<EditorLayout> editor;
    SubtitleListView *subtitleList = nullptr;
};

TEST_F(SubtitlePoiPlacementTest, LandscapeCardComesWithTheMarksAndLetsTheSubtitleCardFold)
{
    open(1920, 1080);
    ASSERT_FALSE(editor->isPortrait());
    EXPECT_TRUE(editor->poiCard()->isHidden()) << "no marks, no card";
    EXPECT_FALSE(subtitleList->collapsibleTitle()->isVisible()) << "alone in the column, the subtitle list never folds";

    subtitles.toggleSubtitlePointOfInterest(2);
    auto *poi = qobject_cast<SubtitlePoiList *>(editor->poiCard()->content());
    ASSERT_NE(poi, nullptr);
    EXPECT_TRUE(poi->showsHeader());
    EXPECT_TRUE(editor->poiCard()->isVisible());
    EXPECT_EQ(editor->sideCard()->content(), subtitleList);
    ASSERT_TRUE(subtitleList->collapsibleTitle()->isVisible());

    // Folding the subtitle card leaves the points of interest open, and the other way round.
    QTest::mouseClick(subtitleList->collapsibleTitle(), Qt::LeftButton);
    EXPECT_TRUE(subtitleList->isFolded());
    EXPECT_FALSE(subtitleList->listView()->isVisible());
    EXPECT_TRUE(poi->listArea()->isVisible());
    QTest::mouseClick(poi->title(), Qt::LeftButton);
    EXPECT_FALSE(subtitleList->isFolded());
    EXPECT_FALSE(poi->listArea()->isVisible());
    EXPECT_EQ(poi->countBadge()->text(), QStringLiteral("1"));

    // The last mark goes: the card goes and nothing stays folded.
    subtitles.toggleSubtitlePointOfInterest(2);
    EXPECT_TRUE(editor->poiCard()->isHidden());
    EXPECT_EQ(panels.collapsed(), LandscapePanelStore::CollapsedPanel::none);
    EXPECT_FALSE(subtitleList->collapsibleTitle()->isVisible());
    EXPECT_TRUE(subtitleList->listView()->isVisible());
}

TEST_F(SubtitlePoiPlacementTest, PortraitSectionFollowsTheMarksAndSomeShownSectionStaysOpen)
{
    open(1080, 1920);
    ASSERT_TRUE(editor->isPortrait());
    PanelCollapsibleSection *subtitleSection = editor->portraitSection(SidePanel::subtitles);
    PanelCollapsibleSection *poiSection = editor->portraitSection(SidePanel::pointsOfInterest);
    PanelCollapsibleSection *segmentSection = editor->portraitSection(SidePanel::segments);
    const auto click = [](PanelCollapsibleSection *section) {
        QTest::mouseClick(section->collapsibleTitle(), Qt::LeftButton);
    };
    const auto mark = [this](int cue) { subtitles.toggleSubtitlePointOfInterest(cue); };

    struct Step {
        const char *name;
        std::function<void()> act;
        bool poiShown;
        bool subtitlesOpen;
        bool poiOpen;
        bool segmentsOpen;
        const char *count; // the badge beside the section title
    };
    const Step steps[] = {
        {"no marks", [] {}, false, true, true, true, ""},
        {"two marks", [&] { mark(0); mark(1); }, true, true, true, true, "2"},
        {"fold segments", [&] { click(segmentSection); }, true, true, true, false, "2"},
        {"fold subtitles", [&] { click(subtitleSection); }, true, false, true, false, "2"},
        // Folding the last open section reopens the segments.
        {"fold marks", [&] { click(poiSection); }, true, false, false, true, "2"},
        // Now the only open one: the segments will not fold.
        {"fold segments again", [&] { click(segmentSection); }, true, false, false, true, "2"},
        {"open marks, fold segments", [&] { click(poiSection); click(segmentSection); }, true, false, true, false, "2"},
        {"one mark removed", [&] { mark(0); }, true, false, true, false, "1"},
        // The only open section goes away: the segments reopen.
        {"last mark removed", [&] { mark(1); }, false, false, true, true, ""},
        // It comes back open, as it was left.
        {"a mark again", [&] { mark(2); }, true, false, true, true, "1"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(!poiSection->parentWidget()->isHidden(), s.poiShown);
        EXPECT_EQ(!subtitleSection->isCollapsed(), s.subtitlesOpen);
        EXPECT_EQ(!segmentSection->isCollapsed(), s.segmentsOpen);
        if (!s.poiShown)
            continue;
        EXPECT_EQ(!poiSection->isCollapsed(), s.poiOpen);
        EXPECT_EQ(poiSection->title(), L10n::text(L10nKeys::Root::panelPoi));
        auto *body = qobject_cast<SubtitlePoiList *>(poiSection->body());
        ASSERT_NE(body, nullptr);
        EXPECT_FALSE(body->showsHeader());
        auto *badge = poiSection->headerTrailing()->findChild<Badge *>();
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->text(), QString::fromLatin1(s.count));
    }
}

} // namespace
