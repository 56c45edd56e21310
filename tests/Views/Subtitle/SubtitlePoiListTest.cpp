// The points-of-interest list: what it shows with and without its header,
// folded and unfolded, for marks that name cues and for marks that no longer
// do, and what a click on a row and on its remove button change.
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/Badge.h"
#include "DesignSystem/Components/CollapsibleSectionTitle.h"
#include "DesignSystem/Components/StatusView.h"
#include "Localization/LocalizationStore.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Stores/LandscapePanelStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "support/PlayerStoreFixture.h"
#include "support/SubtitleStoresFixture.h"
#include "support/WidgetTexts.h"
#include "Views/Subtitle/SubtitlePoiList.h"
#include "Views/Subtitle/SubtitlePoiRow.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using SubtitleTestDocuments::cue;

// A mark is the position of a cue in the document, counted from 0. With the three cues of SetUp,
// marks 0 to 2 name a cue and a higher mark names none. The tests change the shared stores,
// subtitles and panels, and then check that the list agrees with them.
class SubtitlePoiListTest : public ::testing::Test, protected SubtitleStoresFixture
{
protected:
    void SetUp() override
    {
        makeSubtitleStores();
        loadReadyVideo(QStringLiteral("/videos/talk.mp4"), 100);
        // Only the first cue gets a speaker, so one document gives rows with and without a speaker
        // name. Times are in milliseconds here but in seconds on the player: the third cue starts
        // at 30000, which a jump reports as 30.0.
        SubtitleDocument d;
        d.cues = {cue(10000, 12000, QStringLiteral("first"), QStringLiteral("Ann")),
                  cue(20000, 22000, QStringLiteral("second")), cue(30000, 32000, QStringLiteral("third"))};
        subtitles.applyImportedDocument(d);
    }

    // Each call builds a separate list that the caller owns. It is shown at a real size, because
    // the tests click on it and ask isVisible(), which stays false for a widget whose window was
    // never shown.
    std::unique_ptr<SubtitlePoiList> makeList(bool showsHeader)
    {
        SubtitlePanelEnvironment env = subtitleEnvironment();
        // The list has to share the panels object that the tests read and change. With another
        // store, a click on the title could not be seen in panels, nor a reset in the list.
        env.landscapePanelStore = &panels;
        auto list = std::make_unique<SubtitlePoiList>(env, showsHeader);
        list->resize(320, 400);
        list->show();
        return list;
    }
};

TEST_F(SubtitlePoiListTest, HeaderFoldAndEmptyStateFollowTheMarks)
{
    struct Case {
        const char *name;
        bool showsHeader;
        QList<qint64> marks;
        bool folded;
        bool header;    // header with its count shown
        bool list;      // rows shown
        bool emptyState;
        bool takesNoRoom;
    };
    const Case cases[] = {
        {"header, no marks", true, {}, false, false, false, false, true},
        {"header, marks", true, {0, 2}, false, true, true, false, false},
        {"header, marks, folded", true, {0, 2}, true, true, false, false, false},
        {"no header, no marks", false, {}, false, false, false, true, false},
        {"no header, marks", false, {1}, false, false, true, false, false},
        // The landscape fold does not reach the portrait body.
        {"no header, marks, folded", false, {1}, true, false, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Fold and marks are set before the list is built, so each case checks the state a list
        // starts with. Changes made while the list is on screen are left to the next test.
        panels.setCollapsed(c.folded ? LandscapePanelStore::CollapsedPanel::poi
                                     : LandscapePanelStore::CollapsedPanel::none);
        subtitles.setSubtitlePointsOfInterest(c.marks);
        auto list = makeList(c.showsHeader);
        if (c.showsHeader) {
            // isVisibleTo() asks whether the header would show if the list did, so the answer
            // depends on the header's own state and not on whether the window is on screen.
            EXPECT_EQ(list->header()->isVisibleTo(list.get()), c.header);
            EXPECT_EQ(list->title()->isExpanded(), !c.folded);
            // The count is kept right even while the header is hidden: without marks it reads "0".
            EXPECT_EQ(list->countBadge()->text(), QString::number(c.marks.size()));
        } else {
            EXPECT_EQ(list->header(), nullptr);
            EXPECT_EQ(list->emptyState()->isVisibleTo(list.get()), c.emptyState);
        }
        EXPECT_EQ(list->listArea()->isVisibleTo(list.get()), c.list);
        EXPECT_EQ(list->rows().size(), c.marks.size());
        // Both hints must be zero for the list to take no room, since a layout may still reserve
        // the minimum when only the preferred height is zero.
        EXPECT_EQ(list->sizeHint().height() == 0 && list->minimumSizeHint().height() == 0, c.takesNoRoom);
    }
}

TEST_F(SubtitlePoiListTest, TheFoldFollowsTheStoreAndTheTitleTogglesIt)
{
    subtitles.setSubtitlePointsOfInterest({0});
    auto list = makeList(true);
    ASSERT_TRUE(list->listArea()->isVisible());
    // The fold is tested in both directions: the click must reach the store, and the reset below,
    // made with no click, must reach the list and its title.
    QTest::mouseClick(list->title(), Qt::LeftButton);
    EXPECT_EQ(panels.collapsed(), LandscapePanelStore::CollapsedPanel::poi);
    EXPECT_FALSE(list->listArea()->isVisible());
    EXPECT_TRUE(list->countBadge()->isVisible()) << "the folded list keeps its header and count";
    panels.reset();
    EXPECT_TRUE(list->listArea()->isVisible());
    EXPECT_TRUE(list->title()->isExpanded());
}

TEST_F(SubtitlePoiListTest, RowsShowTheirCueJumpToItAndRemoveTheirMark)
{
    // Mark 7 names no cue, yet it still gets a row, so the three rows match the marks one for one
    // and keep their order.
    subtitles.setSubtitlePointsOfInterest({0, 2, 7});
    auto list = makeList(true);
    const QList<SubtitlePoiRow *> rows = list->rows();
    ASSERT_EQ(rows.size(), 3);

    // A cue with a speaker names it above the text; one without shows the text alone.
    ASSERT_NE(rows[0]->speakerLabel(), nullptr);
    EXPECT_TRUE(rows[0]->speakerLabel()->text().contains(QStringLiteral("Ann")));
    EXPECT_EQ(rows[0]->textLabel()->text(), QStringLiteral("first"));
    EXPECT_EQ(rows[1]->speakerLabel(), nullptr);
    EXPECT_EQ(rows[1]->textLabel()->text(), QStringLiteral("third"));
    // A mark past the last cue is an empty row: no room, nothing to click.
    EXPECT_TRUE(rows[2]->isEmpty());
    EXPECT_EQ(rows[2]->height(), 0);

    // Row 1 stands for mark 2, the third cue, so the playhead must land on 30 seconds. The click
    // is aimed near the left edge at half height instead of the middle of the row.
    QTest::mouseClick(rows[1], Qt::LeftButton, {}, QPoint(20, rows[1]->height() / 2));
    EXPECT_DOUBLE_EQ(store->currentTime(), 30.0);
    EXPECT_TRUE(subtitles.subtitleSkip()) << "a jump to a mark lets the cue list follow";

    // The pointers in rows were read before this click, so the checks that follow ask the list for
    // its rows again. The count drops to 2 and still includes mark 7, which has no cue.
    QTest::mouseClick(rows[0]->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(subtitles.subtitlePointsOfInterest(), (QList<qint64>{2, 7}));
    EXPECT_EQ(list->rows().size(), 2);
    EXPECT_EQ(list->countBadge()->text(), QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(store->currentTime(), 30.0) << "removing a mark does not move the playhead";
}

TEST(SubtitlePoiRowText, LongTextsAreCutAfterTwoLinesWithAnEllipsis)
{
    const QFont font;
    const QString shortText = QStringLiteral("short");
    EXPECT_EQ(SubtitlePoiRow::elided(shortText, font, 400, 2), shortText);

    // 200 words make 999 characters, far more than two lines of 200 pixels can hold, so the cut
    // has to happen whatever the default font is.
    const QString longText = QStringLiteral("word ").repeated(200).trimmed();
    const QString cut = SubtitlePoiRow::elided(longText, font, 200, 2);
    // One line break means exactly two lines. The ending must be the single character U+2026, not
    // three dots, and it counts toward the width checked below.
    EXPECT_EQ(cut.count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
    for (const QString &line : cut.split(QLatin1Char('\n')))
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(line), 200);
}

} // namespace

// Both forms of the list stay on screen through a language switch; with and
// without marks they must then read like a list made fresh in the new language.
TEST_F(SubtitlePoiListTest, ALanguageSwitchRewritesEveryTextInPlace)
{
    // The language selection is shared by the whole process, so it is saved here and put back at
    // the end. The checks in between are all EXPECT, which lets a failed one still reach that last
    // line.
    LocalizationStore &localization = LocalizationStore::shared();
    const auto before = localization.selection();
    const auto select = [&](const char *id) {
        localization.setSelection(LocalizationStore::Selection::language(QString::fromLatin1(id)));
    };
    for (const bool withMarks : {false, true}) {
        subtitles.setSubtitlePointsOfInterest(withMarks ? QList<qint64>{0, 2} : QList<qint64>{});
        for (const bool showsHeader : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "marks " << withMarks << ", header " << showsHeader);
            select("ru");
            const auto list = makeList(showsHeader);
            const QStringList russian = widgetTexts(list.get());
            select("en");
            QCoreApplication::processEvents(); // rows added to a shown list show from the event loop
            const QStringList switched = widgetTexts(list.get());
            // A list that shows no text, as one with a header but no marks may, has nothing to
            // translate. Otherwise at least one text must differ, or the comparison below could
            // pass with no switch having taken place.
            if (!russian.isEmpty()) {
                EXPECT_NE(switched, russian);
            }
            // The fresh list is built under English and serves as the expected value. Joining the
            // texts into one string makes a failure print them readably.
            const auto fresh = makeList(showsHeader);
            EXPECT_EQ(switched.join(u'\n').toStdString(), widgetTexts(fresh.get()).join(u'\n').toStdString());
        }
    }
    localization.setSelection(before);
}
