// The editor's arrangement: landscape or portrait by the picture's shape,
// the primary column's width, lists that take no room while their slots are
// empty, the swap of the two lists, and the portrait sections' fold rules.
#include "DesignSystem/Components/CollapsibleSectionTitle.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/LandscapePanelStore.h"
#include "Views/App/EditorLayout.h"
#include "Views/App/PanelCollapsibleSection.h"
#include "Views/App/SectionCard.h"
#include "Views/Shared/CollapsibleCardContent.h"
#include "support/ConfigStoreTestSupport.h"
#include "support/PlayerStoreFixture.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class EditorLayoutTest : public ::testing::Test, protected PlayerStoreFixture
{
protected:
    void SetUp() override
    {
        makeVideoAndCutPointStores();
        config = makeQuietConfigStore(configDir.path());
        auto *playerArea = new QWidget();
        auto *column = new QVBoxLayout(playerArea);
        stage = new QWidget(playerArea);
        column->addWidget(stage, 1);
        editor = std::make_unique<EditorLayout>(store.get(), config.get(), &panels, playerArea, stage);
    }

    // A video of that shape in an editor of that size (the size reaches the
    // store directly; the editor is not on screen).
    void open(int width, int height, double editorWidth = 1010, double editorHeight = 700)
    {
        loadReadyVideo(QStringLiteral("/videos/v.mp4"), 60, width, height);
        store->updateContentSize(editorWidth, editorHeight);
    }

    static QWidget *list(const char *name)
    {
        auto *label = new QLabel(QString::fromLatin1(name));
        label->setObjectName(QString::fromLatin1(name));
        return label;
    }

    static bool widthFixedAt(QWidget *w, int width) { return w->minimumWidth() == width && w->maximumWidth() == width; }
    static bool widthFree(QWidget *w) { return w->minimumWidth() == 0 && w->maximumWidth() == QWIDGETSIZE_MAX; }

    QTemporaryDir configDir;
    std::unique_ptr<ConfigStore> config;
    LandscapePanelStore panels;
    QWidget *stage = nullptr;
    std::unique_ptr<EditorLayout> editor;
};

} // namespace

TEST_F(EditorLayoutTest, LayoutChoiceAndPrimaryColumnWidth)
{
    editor->setSidePanel(SidePanel::subtitles, {list("subtitles"), list("subtitlesPortrait"), nullptr});
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char *what;
        int videoWidth, videoHeight;
        double width, height;
        bool portrait;
        int primaryWidth; // -1: the picture's width plus padding; -2: free, no panel beside it
    } cases[] = {
        {"landscape 1010 wide", 1920, 1080, 1010, 700, false, 650},
        {"portrait", 1080, 1920, 1010, 700, true, -1},
        {"10 points wide: no room for the side column", 1920, 1080, 10, 700, false, -2},
        {"negative width", 1920, 1080, -40, 700, false, 0},
        {"zero size", 1920, 1080, 0, 0, false, 0},
    };
    for (const auto &c : cases) {
        open(c.videoWidth, c.videoHeight, c.width, c.height);
        EXPECT_EQ(editor->isPortrait(), c.portrait) << c.what;
        EXPECT_EQ(editor->portraitPanel()->isHidden(), !c.portrait) << c.what;
        EXPECT_EQ(editor->sideColumn()->isHidden(), c.portrait || c.primaryWidth == -2) << c.what;
        const int expected = c.primaryWidth >= 0 ? c.primaryWidth
                                                 : int(std::lround(store->containerWidth())) + 24;
        EXPECT_TRUE(c.primaryWidth == -2 ? widthFree(editor->primaryColumn())
                                         : widthFixedAt(editor->primaryColumn(), expected))
            << c.what << ": " << editor->primaryColumn()->minimumWidth();
        store->closeVideo();
    }
    // A size that is not a number is never taken over.
    open(1920, 1080);
    store->updateContentSize(nan, nan);
    EXPECT_TRUE(widthFixedAt(editor->primaryColumn(), 650));
    for (double bad : {nan, -3.0, std::numeric_limits<double>::infinity(), 0.4})
        EXPECT_GE(EditorLayout::primaryColumnWidth(bad), 0) << bad;
    EXPECT_EQ(EditorLayout::primaryColumnWidth(nan), 0);
    EXPECT_EQ(EditorLayout::primaryColumnWidth(-3.0), 0);
}

TEST_F(EditorLayoutTest, EmptySlotsLeaveThePlayerTheRoom)
{
    open(1920, 1080);
    // Nothing filled: one column, free to take the whole width, no cards.
    EXPECT_TRUE(editor->sideColumn()->isHidden());
    EXPECT_TRUE(editor->primaryCard()->isHidden());
    EXPECT_TRUE(widthFree(editor->primaryColumn()));
    EXPECT_EQ(stage->maximumHeight(), QWIDGETSIZE_MAX);

    // The segment list goes under the video; the stage keeps the store's height.
    editor->setSidePanel(SidePanel::segments, {list("segments"), nullptr, nullptr});
    EXPECT_EQ(editor->primaryCard()->content()->objectName(), QStringLiteral("segments"));
    EXPECT_EQ(stage->maximumHeight(), int(std::lround(store->containerHeight())));
    EXPECT_TRUE(editor->sideColumn()->isHidden());
    EXPECT_TRUE(widthFree(editor->primaryColumn()));

    // Only once the side column has something does the primary column narrow.
    editor->setSidePanel(SidePanel::pointsOfInterest, {list("poi"), nullptr, nullptr});
    EXPECT_FALSE(editor->sideColumn()->isHidden());
    EXPECT_TRUE(editor->sideCard()->isHidden());
    EXPECT_TRUE(widthFixedAt(editor->primaryColumn(), 650));
    editor->setSidePanelShown(SidePanel::pointsOfInterest, false);
    EXPECT_TRUE(editor->sideColumn()->isHidden());
    EXPECT_TRUE(widthFree(editor->primaryColumn()));

    // Portrait with no portrait widgets: no panel, the player has the width.
    store->rotateClockwise();
    ASSERT_TRUE(editor->isPortrait());
    EXPECT_TRUE(editor->portraitPanel()->isHidden());
    EXPECT_TRUE(widthFree(editor->primaryColumn()));
    EXPECT_EQ(stage->maximumHeight(), QWIDGETSIZE_MAX);
}

TEST_F(EditorLayoutTest, APanelTooWideToNarrowEnoughGivesWayToThePlayer)
{
    const struct {
        int primary, least;
        bool portrait;
        double content;
        int expected;
    } cases[] = {
        {501, 213, false, 780, 501},  // fits
        {501, 279, false, 780, 501},  // fits exactly
        {501, 280, false, 780, -1},   // the side column gives way
        {687, 213, true, 780, 567},   // the portrait picture's column narrows
        {300, 900, true, 780, 0},     // and never below nothing
        {650, 900, false, 0, 650},    // no size yet: nothing to fit
        {650, 900, false, std::numeric_limits<double>::quiet_NaN(), 650},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EditorLayout::besideWidth(c.primary, c.least, c.portrait, c.content), c.expected)
            << c.primary << " + " << c.least << " in " << c.content << (c.portrait ? " portrait" : "");

    // A list that cannot be narrower than 400 beside a landscape picture.
    QWidget *wide = list("subtitles");
    wide->setMinimumWidth(400);
    editor->setSidePanel(SidePanel::subtitles, {wide, list("subtitlesPortrait"), nullptr});
    open(1920, 1080, 1400, 700);
    EXPECT_FALSE(editor->sideColumn()->isHidden());
    EXPECT_TRUE(widthFixedAt(editor->primaryColumn(), 904));
    store->updateContentSize(1000, 700);
    EXPECT_TRUE(editor->sideColumn()->isHidden());
    EXPECT_TRUE(widthFree(editor->primaryColumn()));
    store->updateContentSize(1400, 700);
    EXPECT_FALSE(editor->sideColumn()->isHidden());

    // Beside a portrait picture the panel stays and the picture's column narrows.
    store->closeVideo();
    QWidget *widePortrait = list("subtitlesPortrait");
    widePortrait->setMinimumWidth(400);
    editor->setSidePanel(SidePanel::subtitles, {list("subtitles"), widePortrait, nullptr});
    open(1080, 1920, 780, 900);
    ASSERT_TRUE(editor->isPortrait());
    EXPECT_FALSE(editor->portraitPanel()->isHidden());
    const int least = editor->portraitPanel()->minimumSizeHint().width();
    EXPECT_GE(least, 400);
    EXPECT_TRUE(widthFixedAt(editor->primaryColumn(), std::min(780 - least, int(std::lround(store->containerWidth())) + 24)))
        << editor->primaryColumn()->minimumWidth() << " beside " << least;
    EXPECT_LE(editor->primaryColumn()->minimumWidth() + least, 780);
}

// Too narrow for the side column beside a landscape picture but tall enough,
// the editor stands its cards under the list card, and the picture takes the
// whole width; too short for that as well, the side column gives way; wide
// again, the cards go back beside the player.
TEST_F(EditorLayoutTest, ANarrowTallEditorStandsTheSideCardsUnderTheList)
{
    editor->setSidePanel(SidePanel::segments, {list("segments"), nullptr, nullptr});
    QWidget *subtitles = list("subtitles");
    subtitles->setMinimumWidth(300);
    editor->setSidePanel(SidePanel::subtitles, {subtitles, nullptr, nullptr});
    editor->setSidePanel(SidePanel::pointsOfInterest, {list("poi"), nullptr, nullptr});
    const struct {
        const char *what;
        double width, height;
        bool stacked, beside;
    } cases[] = {
        {"wide: beside the player", 1400, 700, false, true},
        {"half a laptop screen, upright: under the list", 664, 1060, true, false},
        {"narrow and too short for the cards under the list: the side column gives way", 664, 150, false, false},
        {"wide again", 1400, 700, false, true},
    };
    open(1920, 1080, 1400, 700);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        store->updateContentSize(c.width, c.height);
        EXPECT_EQ(editor->isStacked(), c.stacked);
        EXPECT_EQ(editor->sideColumn()->isHidden(), !c.beside);
        EXPECT_EQ(store->landscapeFullWidth(), c.stacked);
        for (SectionCard *card : {editor->sideCard(), editor->poiCard()}) {
            EXPECT_EQ(card->parentWidget(), c.stacked ? editor->primaryColumn() : editor->sideColumn());
            EXPECT_FALSE(card->isHidden());
        }
        if (c.stacked) {
            // The picture takes the editor's width, under it the cards in order.
            EXPECT_NEAR(store->containerWidth(), c.width, 0.5);
            auto *column = qobject_cast<QVBoxLayout *>(editor->primaryColumn()->layout());
            ASSERT_TRUE(column);
            EXPECT_LT(column->indexOf(editor->primaryCard()), column->indexOf(editor->sideCard()));
            EXPECT_LT(column->indexOf(editor->sideCard()), column->indexOf(editor->poiCard()));
            EXPECT_TRUE(widthFree(editor->primaryColumn()));
        }
    }
}

// Once laid out, the editor rests: fitting its panels again on a layout
// request changes nothing and asks for no further one, beside the player,
// under the list, given way and portrait alike. (Each request answered by
// setting the same stretches and heights again kept a processor busy.)
TEST_F(EditorLayoutTest, OnceLaidOutTheEditorAsksForNoFurtherLayout)
{
    editor->setSidePanel(SidePanel::segments, {list("segments"), list("segmentsPortrait"), nullptr});
    QWidget *subtitles = list("subtitles");
    subtitles->setMinimumWidth(300);
    editor->setSidePanel(SidePanel::subtitles, {subtitles, list("subtitlesPortrait"), nullptr});
    editor->setSidePanel(SidePanel::pointsOfInterest, {list("poi"), list("poiPortrait"), nullptr});
    struct LayoutRequests : QObject {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::LayoutRequest)
                ++count;
            return false;
        }
    } requests;
    editor->installEventFilter(&requests);
    const struct {
        const char *what;
        int videoWidth, videoHeight, width, height;
    } cases[] = {
        {"beside the player", 1920, 1080, 1400, 700},
        {"under the list", 1920, 1080, 664, 1060},
        {"given way", 1920, 1080, 664, 150},
        {"portrait", 1080, 1920, 1010, 700},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        open(c.videoWidth, c.videoHeight, c.width, c.height);
        editor->resize(c.width, c.height);
        editor->show();
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        requests.count = 0;
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(requests.count, 0);
    }
}

TEST_F(EditorLayoutTest, SwappingListsExchangesTheCardsAndUnfoldsTheSideColumn)
{
    open(1920, 1080);
    editor->setSidePanel(SidePanel::segments, {list("segments"), nullptr, nullptr});
    editor->setSidePanel(SidePanel::subtitles, {list("subtitles"), nullptr, nullptr});
    editor->setSidePanel(SidePanel::pointsOfInterest, {list("poi"), nullptr, nullptr});
    const auto nameIn = [](SectionCard *card) { return card->content() ? card->content()->objectName() : QString(); };
    EXPECT_EQ(nameIn(editor->primaryCard()), QStringLiteral("segments"));
    EXPECT_EQ(nameIn(editor->sideCard()), QStringLiteral("subtitles"));
    EXPECT_EQ(nameIn(editor->poiCard()), QStringLiteral("poi"));

    // A folded upper card gives its height to the points of interest.
    panels.togglePrimary();
    EXPECT_EQ(editor->sideCard()->sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
    EXPECT_EQ(editor->poiCard()->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);

    config->setLandscapeSwapsSubtitleAndSegments(true);
    EXPECT_EQ(nameIn(editor->primaryCard()), QStringLiteral("subtitles"));
    EXPECT_EQ(nameIn(editor->sideCard()), QStringLiteral("segments"));
    EXPECT_EQ(nameIn(editor->poiCard()), QStringLiteral("poi"));
    EXPECT_EQ(panels.collapsed(), LandscapePanelStore::CollapsedPanel::none);
    EXPECT_EQ(editor->sideCard()->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);

    // Swapping back also unfolds.
    panels.togglePoi();
    config->setLandscapeSwapsSubtitleAndSegments(false);
    EXPECT_EQ(panels.collapsed(), LandscapePanelStore::CollapsedPanel::none);
    EXPECT_EQ(nameIn(editor->primaryCard()), QStringLiteral("segments"));

    // The last point of interest gone: the folded upper card opens again;
    // their return changes nothing.
    panels.togglePrimary();
    editor->setSidePanelShown(SidePanel::pointsOfInterest, false);
    EXPECT_EQ(panels.collapsed(), LandscapePanelStore::CollapsedPanel::none);
    EXPECT_EQ(editor->sideCard()->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    panels.togglePrimary();
    editor->setSidePanelShown(SidePanel::pointsOfInterest, true);
    EXPECT_EQ(panels.collapsed(), LandscapePanelStore::CollapsedPanel::primary);

    // Replacing a slot's widget deletes the old one.
    QPointer<QWidget> old = editor->sideCard()->content();
    editor->setSidePanel(SidePanel::subtitles, {list("subtitles2"), nullptr, nullptr});
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(nameIn(editor->sideCard()), QStringLiteral("subtitles2"));
}

namespace {

// A list that records whether the editor lets it fold.
class FoldingList : public QLabel, public CollapsibleCardContent
{
public:
    using QLabel::QLabel;
    void setCollapsible(bool collapsible) override { this->collapsible = collapsible; }
    std::optional<bool> collapsible;
};

} // namespace

TEST_F(EditorLayoutTest, OnlyTheUpperSideCardFoldsAndOnlyBesideThePointsOfInterest)
{
    open(1920, 1080);
    auto *segments = new FoldingList(QStringLiteral("segments"));
    auto *subtitles = new FoldingList(QStringLiteral("subtitles"));
    editor->setSidePanel(SidePanel::segments, {segments, nullptr, nullptr});
    editor->setSidePanel(SidePanel::subtitles, {subtitles, nullptr, nullptr});
    editor->setSidePanel(SidePanel::pointsOfInterest, {list("poi"), nullptr, nullptr});

    struct Case {
        bool swapped;
        bool poiShown;
        bool segmentsFold;
        bool subtitlesFold;
    } cases[] = {
        {false, true, false, true},
        {true, true, true, false},
        {true, false, false, false},
        {false, false, false, false},
    };
    for (const Case &c : cases) {
        config->setLandscapeSwapsSubtitleAndSegments(c.swapped);
        editor->setSidePanelShown(SidePanel::pointsOfInterest, c.poiShown);
        EXPECT_EQ(segments->collapsible, c.segmentsFold) << c.swapped << c.poiShown;
        EXPECT_EQ(subtitles->collapsible, c.subtitlesFold) << c.swapped << c.poiShown;
    }
}

TEST_F(EditorLayoutTest, PortraitSectionsKeepOneShownSectionOpen)
{
    open(1080, 1920);
    ASSERT_TRUE(editor->isPortrait());
    editor->resize(900, 700);
    editor->show();
    editor->setSidePanel(SidePanel::segments, {nullptr, list("segments"), list("segmentStats")});
    PanelCollapsibleSection *segments = editor->portraitSection(SidePanel::segments);
    PanelCollapsibleSection *subtitles = editor->portraitSection(SidePanel::subtitles);
    EXPECT_FALSE(editor->portraitPanel()->isHidden());
    EXPECT_TRUE(widthFixedAt(editor->primaryColumn(), int(std::lround(store->containerWidth())) + 24));
    // Alone, the segment section has a plain title and always shows its list.
    EXPECT_FALSE(segments->isCollapsible());
    EXPECT_TRUE(segments->plainTitle()->isVisible());
    EXPECT_EQ(segments->headerTrailing()->objectName(), QStringLiteral("segmentStats"));

    editor->setSidePanel(SidePanel::subtitles, {nullptr, list("subtitles"), nullptr});
    EXPECT_TRUE(segments->isCollapsible());
    EXPECT_TRUE(subtitles->isVisible());

    // Fold segments, then subtitles: the segment section comes back open.
    QTest::mouseClick(segments->collapsibleTitle(), Qt::LeftButton);
    EXPECT_TRUE(segments->isCollapsed());
    EXPECT_FALSE(segments->body()->isVisible());
    QTest::mouseClick(subtitles->collapsibleTitle(), Qt::LeftButton);
    EXPECT_TRUE(subtitles->isCollapsed());
    EXPECT_FALSE(segments->isCollapsed());
    // Now the only open one: it will not fold.
    QTest::mouseClick(segments->collapsibleTitle(), Qt::LeftButton);
    EXPECT_FALSE(segments->isCollapsed());
    EXPECT_TRUE(segments->body()->isVisible());

    // The subtitles go away while the segment section is folded: it reopens.
    QTest::mouseClick(subtitles->collapsibleTitle(), Qt::LeftButton); // subtitles open again
    QTest::mouseClick(segments->collapsibleTitle(), Qt::LeftButton); // segments fold
    ASSERT_TRUE(segments->isCollapsed());
    editor->setSidePanelShown(SidePanel::subtitles, false);
    EXPECT_FALSE(segments->isCollapsed());
    EXPECT_FALSE(segments->isCollapsible());
}

TEST_F(EditorLayoutTest, WithoutCuesThePortraitSubtitleWidgetsSitInThePlaceholderCard)
{
    editor->resize(900, 700);
    editor->show();
    editor->setSidePanel(SidePanel::segments, {list("segments"), list("segmentsPortrait"), nullptr});
    editor->setSidePanel(SidePanel::subtitles,
                         {list("subtitles"), list("subtitlesPortrait"), list("subtitleHeader")});
    editor->setHasSubtitles(false);
    PanelCollapsibleSection *placeholder = editor->subtitlePlaceholder();
    PanelCollapsibleSection *subtitles = editor->portraitSection(SidePanel::subtitles);
    const auto name = [](QWidget *w) { return w ? w->objectName() : QString(); };

    // Landscape is not concerned: the subtitle card stays.
    open(1920, 1080);
    EXPECT_EQ(name(editor->sideCard()->content()), QStringLiteral("subtitles"));
    EXPECT_EQ(placeholder->body(), nullptr);

    // Portrait: the placeholder takes the list (capped) and the header views;
    // the segment section is alone and keeps its plain, always open form.
    open(1080, 1920);
    ASSERT_TRUE(editor->isPortrait());
    EXPECT_TRUE(editor->subtitlePlaceholderCard()->isVisible());
    EXPECT_TRUE(subtitles->parentWidget()->isHidden());
    EXPECT_EQ(name(placeholder->body()), QStringLiteral("subtitlesPortrait"));
    EXPECT_EQ(name(placeholder->headerTrailing()), QStringLiteral("subtitleHeader"));
    EXPECT_EQ(placeholder->body()->maximumHeight(), EditorLayout::kPlaceholderListHeight);
    EXPECT_TRUE(placeholder->body()->isVisible());
    EXPECT_TRUE(placeholder->headerTrailing()->isVisible());
    EXPECT_FALSE(editor->portraitSection(SidePanel::segments)->isCollapsible());
    // The card asks for the whole list height and no more.
    EXPECT_EQ(placeholder->sizeHint().height(),
              placeholder->plainTitle()->sizeHint().expandedTo(placeholder->headerTrailing()->sizeHint()).height()
                  + 8 + EditorLayout::kPlaceholderListHeight);
    EXPECT_EQ(editor->subtitlePlaceholderCard()->sizePolicy().verticalPolicy(), QSizePolicy::Maximum);

    // Cues: the section takes both back, uncapped.
    editor->setHasSubtitles(true);
    EXPECT_TRUE(editor->subtitlePlaceholderCard()->isHidden());
    EXPECT_EQ(name(subtitles->body()), QStringLiteral("subtitlesPortrait"));
    EXPECT_EQ(name(subtitles->headerTrailing()), QStringLiteral("subtitleHeader"));
    EXPECT_EQ(subtitles->body()->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_TRUE(subtitles->body()->isVisible());
    EXPECT_TRUE(subtitles->headerTrailing()->isVisible());
    EXPECT_EQ(placeholder->body(), nullptr);
    EXPECT_TRUE(editor->portraitSection(SidePanel::segments)->isCollapsible());

    // Without cues again, then back to landscape: the list returns to its card.
    editor->setHasSubtitles(false);
    EXPECT_EQ(name(placeholder->body()), QStringLiteral("subtitlesPortrait"));
    open(1920, 1080);
    EXPECT_EQ(placeholder->body(), nullptr);
    EXPECT_EQ(name(editor->sideCard()->content()), QStringLiteral("subtitles"));
}
