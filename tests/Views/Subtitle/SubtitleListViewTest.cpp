/*
 * Drives the subtitle list panel, its toolbar and its row delegate over the fixture's stores. A
 * test usually puts a document into the subtitle store, builds a view on it, and reads back the
 * rows, the state, the count badge and the note; a later change in the store has to reach the view
 * that is already open. Clicks, keys and drags go the other way, from the widget to the playhead,
 * the starred cues or the clipboard. The stores and the loaded video must exist before a view is
 * made. Layout, background measuring and recognition events arrive through the event loop, so the
 * tests wait for them rather than read at once.
 */
#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/AppTextField.h"
#include "DesignSystem/Components/Badge.h"
#include "DesignSystem/Components/SingleLineTextField.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Recognition.h"
#include "Localization/L10nKeys/Root.h"
#include "Localization/L10nKeys/SubtitleActions.h"
#include "Localization/L10nKeys/SubtitleList.h"
#include "Localization/L10nKeys/Task.h"
#include "Localization/LocalizationStore.h"
#include "Models/Subtitle/SubtitleItem.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "support/AsyncTest.h"
#include "support/FakeRecognitionRunner.h"
#include "support/InMemoryCredentialStore.h"
#include "support/PlayerStoreFixture.h"
#include "support/SubtitleStoresFixture.h"
#include "support/WidgetTexts.h"
#include "Views/Subtitle/SubtitleActions.h"
#include "Views/Subtitle/SubtitleGuidanceRow.h"
#include "Views/Subtitle/SubtitleListView.h"
#include "Views/Subtitle/SubtitleRowDelegate.h"
#include "Views/Subtitle/SubtitleRowsModel.h"

#include <QFile>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using SubtitleTestDocuments::cue;

// The base fixture owns the stores and this class adds the video and the counter. Views are locals
// of a test body, so they are destroyed before the stores and before the counter their callback
// writes to.
class SubtitleListViewTest : public ::testing::Test, protected SubtitleStoresFixture
{
protected:
    // A fatal failure here keeps the test body from running, so no test works on a video that was
    // not set up.
    void SetUp() override
    {
        // The stores come first, because the video and its cuts are loaded into them.
        makeSubtitleStores();
        video = folder.filePath(QStringLiteral("talk.mp4"));
        // An empty file is enough: the length and the cuts are handed to the fixture below and not
        // read from it.
        QFile f(video);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        // Seconds here, milliseconds in cue(). The video runs 100 s and is cut at 50 s, which
        // gives two segments, [0, 50) and [50, 100]; a cue at 50000 therefore starts exactly on
        // the cut.
        loadReadyVideoWithCuts(video, 100, {50});
    }

    // With offersRecognition the callback only counts requests and starts no run, so a test can
    // tell that a click got through. It captures the fixture, which must outlive the view holding
    // it.
    SubtitlePanelEnvironment environment(bool offersRecognition)
    {
        SubtitlePanelEnvironment env = subtitleEnvironment();
        if (offersRecognition)
            env.requestRecognition = [this](QWidget *) { ++recognitionRequests; };
        return env;
    }

    // The size is fixed and the view is shown because several tests take pixel positions from row
    // rectangles, which exist only once the list has been laid out.
    std::unique_ptr<SubtitleListView> makeView(bool offersRecognition = false)
    {
        auto view = std::make_unique<SubtitleListView>(environment(offersRecognition), SubtitleListView::Options{});
        view->resize(420, 600);
        view->show();
        return view;
    }

    // The listed rows: cue positions, and -1 for a cut divider.
    static std::vector<int> rows(const SubtitleListView &view)
    {
        // Cue positions start at 0, so -1 cannot be mistaken for one. Cues 0 and 1 before a cut
        // and cue 2 after it read {0, 1, -1, 2}.
        std::vector<int> result;
        for (int r = 0; r < view.rowsModel()->rowCount(); ++r)
            result.push_back(view.rowsModel()->row(r).kind == SubtitleRowsModel::Kind::divider
                                 ? -1
                                 : view.rowsModel()->row(r).cue);
        return result;
    }

    // Each test gets a directory of its own, deleted with the fixture, so no file carries over
    // into another test.
    QTemporaryDir folder;
    QString video;
    int recognitionRequests = 0;
};

// One table entry per state. The cases share one store and one video path, so each starts by
// undoing what the one before it left.
TEST_F(SubtitleListViewTest, ShowsOneStatePerSituation)
{
    struct Case {
        const char *name;
        std::function<void(SubtitleStore &, const QString &)> arrange;
        SubtitleListView::State state;
        // Not compared for the list state, so the 0 of the last case is only a filler.
        int guidanceRows;
    };
    const std::vector<Case> cases = {
        {"no document", [](SubtitleStore &, const QString &) {}, SubtitleListView::State::notRecognized, 1},
        {"load failed",
         [](SubtitleStore &s, const QString &path) {
             // The folder of the subtitle file may not exist yet, and opening the file for writing
             // would not create it.
             QDir().mkpath(QFileInfo(SubtitleDocumentRepository::subtitlePath(path)).path());
             QFile f(SubtitleDocumentRepository::subtitlePath(path));
             // ASSERT needs a function that returns void, which this lambda is. A failure leaves
             // the lambda only; the loop goes on to its expectations.
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // The object is never closed, so no JSON parser can accept the text.
             f.write("{ not json");
             f.close();
             // Runs the check to its end, so the failure is already in the store when the view is
             // built.
             AsyncTest::run(s.checkSubtitleFile());
         },
         SubtitleListView::State::loadFailed, 2},
        {"silent recognition",
         [](SubtitleStore &s, const QString &) {
             // No cues, but a recognition record: that record is all that tells this case from the
             // next one, whose document is empty.
             SubtitleDocument d;
             d.recognition = SubtitleRecognition{true, std::nullopt};
             s.applyImportedDocument(d);
         },
         SubtitleListView::State::silent, 1},
        {"document without cues", [](SubtitleStore &s, const QString &) { s.applyImportedDocument({}); },
         SubtitleListView::State::emptyDocument, 1},
        {"cues",
         [](SubtitleStore &s, const QString &) {
             SubtitleDocument d;
             d.cues = {cue(1000, 2000, QStringLiteral("hello"))};
             s.applyImportedDocument(d);
         },
         SubtitleListView::State::list, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both the store and the file are cleared. Without the removal, the broken file of the
        // "load failed" case would still lie at the path used by the cases after it.
        subtitles.resetState();
        QFile::remove(SubtitleDocumentRepository::subtitlePath(video));
        c.arrange(subtitles, video);
        // Built after the case is arranged, so this checks the state a new view finds, not its
        // reaction to a change.
        auto view = makeView();
        EXPECT_EQ(view->state(), c.state);
        // Search and badge make sense only over a list, so both must be hidden in the other four
        // states. isVisibleTo() asks about the widget's own place in the view, whether or not the
        // window is on screen.
        EXPECT_EQ(view->searchField()->isVisibleTo(view.get()), c.state == SubtitleListView::State::list);
        EXPECT_EQ(view->countBadge()->isVisibleTo(view.get()), c.state == SubtitleListView::State::list);
        if (c.state != SubtitleListView::State::list) {
            EXPECT_EQ(view->guidanceRows().size(), c.guidanceRows);
        }
    }
}

TEST_F(SubtitleListViewTest, GroupsCuesBySegmentAndSearchesTextAndSpeaker)
{
    SubtitleDocument d;
    // Five cues around the cut at 50 s and the end at 100 s: one well before the cut, one running
    // across it, one starting right on it, one after it, and one that starts 20 s past the end.
    d.cues = {cue(10000, 12000, QStringLiteral("Annual report"), QStringLiteral("Bob")),
              cue(49000, 52000, QStringLiteral("spans the cut")),
              cue(50000, 51000, QStringLiteral("starts on the cut"), QStringLiteral("ANN")),
              cue(60000, 61000, QStringLiteral("later")),
              cue(120000, 121000, QStringLiteral("after the end"))};
    subtitles.applyImportedDocument(d);
    auto view = makeView();
    ASSERT_EQ(view->state(), SubtitleListView::State::list);
    // The start decides the group: cue 1 (49 s to 52 s) stays above the divider although it ends
    // after the cut, cue 2 at exactly 50 s goes below it, and cue 4 at 120 s is left out.
    EXPECT_EQ(rows(*view), (std::vector<int>{0, 1, -1, 2, 3}));
    // The count is of what is listed; the cue after the video's end is not,
    // and the note under the search says why.
    EXPECT_EQ(view->displayedSubtitleCount(), 4);
    EXPECT_EQ(view->countBadge()->text(), L10n::plural(L10nKeys::Root::subtitleCount, 4));
    EXPECT_TRUE(view->pastEndNote()->isVisibleTo(view.get()));
    EXPECT_EQ(view->pastEndNote()->text(), L10n::plural(L10nKeys::SubtitleList::pastEnd, 1));

    // Blanks around the keyword and letter case do not count. "ann" is found in the text "Annual
    // report" of cue 0 and in the speaker "ANN" of cue 2; the divider between the two hits stays.
    view->setSearchKeyword(QStringLiteral("  Ann "));
    EXPECT_EQ(rows(*view), (std::vector<int>{0, -1, 2}));
    // subtitleSkip() is false while one highlight change is still to pass without scrolling, and
    // true again once that change has come.
    EXPECT_FALSE(subtitles.subtitleSkip()) << "a search edit holds the list still once";

    view->setSearchKeyword(QStringLiteral("nothing like this"));
    EXPECT_EQ(view->state(), SubtitleListView::State::list) << "no hits is an empty list, not a state";
    EXPECT_TRUE(rows(*view).empty());
    // The count ignores the search: four cues lie within the video whatever the keyword is.
    EXPECT_EQ(view->displayedSubtitleCount(), 4);

    // An empty keyword matches every cue, so the full list returns before the mode is tried.
    view->setSearchKeyword(QString());
    subtitles.setOnlySegmentSubtitle(true); // no configuration: stays off
    EXPECT_EQ(rows(*view), (std::vector<int>{0, 1, -1, 2, 3}));
}

// Cues imported past the video's end: the header counts the one listed and
// the note names the five that are not; with every cue inside, no note.
TEST_F(SubtitleListViewTest, CuesPastTheVideosEndAreNotCountedAndTheNoteSaysWhy)
{
    SubtitleDocument d;
    d.cues = {cue(90000, 95000, QStringLiteral("the last words"))};
    // The starts run 100000, 104000, up to 116000 ms. The first lies exactly on the end of the 100
    // s video, so a cue that starts on the end already counts as past it.
    for (int i = 0; i < 5; ++i)
        d.cues.push_back(cue(100000 + i * 4000, 103000 + i * 4000, QStringLiteral("beyond %1").arg(i)));
    subtitles.applyImportedDocument(d);
    auto view = makeView();
    ASSERT_EQ(view->state(), SubtitleListView::State::list);
    EXPECT_EQ(rows(*view), (std::vector<int>{-1, 0})) << "the cut at 50 s, then the one cue within the video";
    EXPECT_EQ(view->displayedSubtitleCount(), 1);
    EXPECT_EQ(view->countBadge()->text(), L10n::plural(L10nKeys::Root::subtitleCount, 1));
    ASSERT_TRUE(view->pastEndNote()->isVisibleTo(view.get()));
    EXPECT_EQ(view->pastEndNote()->text(), L10n::plural(L10nKeys::SubtitleList::pastEnd, 5));
    // Asked of the store's list directly, without the view, so the two ways of counting have to
    // agree on 1.
    EXPECT_EQ(SubtitleItem::countInView(subtitles.displayList(), false, cuts->cutSegments(), -1), 1)
        << "the portrait header counts the same";

    // The view stays open while the document is replaced, so the note shown a moment ago has to go
    // away by itself. The second cue ends at 99.9 s, just inside the video.
    SubtitleDocument inside;
    inside.cues = {cue(1000, 2000, QStringLiteral("one")), cue(99000, 99900, QStringLiteral("two"))};
    subtitles.applyImportedDocument(inside);
    EXPECT_EQ(view->displayedSubtitleCount(), 2);
    EXPECT_FALSE(view->pastEndNote()->isVisibleTo(view.get()));
}

TEST_F(SubtitleListViewTest, ARowClickSeeksAndTheStarMarksTheCue)
{
    SubtitleDocument d;
    d.cues = {cue(10000, 12000, QStringLiteral("first")), cue(20000, 22000, QStringLiteral("second"))};
    subtitles.applyImportedDocument(d);
    auto view = makeView();
    QListView *list = view->listView();
    // Rows get their rectangles only when the list lays them out. A position worked out from an
    // empty rectangle would miss the row.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return list->visualRect(view->rowsModel()->index(1)).height() > 0; }));

    // Both cues start before the cut at 50 s, so no divider comes first and row 1 is cue 1.
    const QRect second = list->visualRect(view->rowsModel()->index(1));
    // Near the left edge and halfway down: on the row, but far from the star at its right.
    view->clickAt(second.topLeft() + QPoint(12, second.height() / 2));
    EXPECT_DOUBLE_EQ(store->currentTime(), 20.0);
    // A click also asks the list to hold still for one change, so the row does not slide away from
    // under the pointer.
    EXPECT_FALSE(subtitles.subtitleSkip());

    // 14 px in from the right and the top edge hits the star, which marks the cue.
    view->clickAt(QPoint(second.right() - 14, second.top() + 14));
    EXPECT_EQ(subtitles.subtitlePointsOfInterest(), (QList<qint64>{1}));
}

TEST_F(SubtitleListViewTest, ADoubleClickedCuesTextIsSelectedAndCopied)
{
    SubtitleDocument d;
    d.cues = {cue(10000, 12000, QStringLiteral("first")), cue(20000, 22000, QStringLiteral("second line\nand more"))};
    subtitles.applyImportedDocument(d);
    auto view = makeView();
    QListView *list = view->listView();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return list->visualRect(view->rowsModel()->index(1)).height() > 0; }));
    // A known text goes in first, so a copy that never happened shows up as "before" and not as
    // something left by another test.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    const QRect second = list->visualRect(view->rowsModel()->index(1));
    // Item views take their mouse events on the viewport, and visualRect() is in its coordinates,
    // so the event is sent there.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.topLeft() + QPoint(30, second.height() / 2));
    QLineEdit *field = view->cueTextField();
    ASSERT_TRUE(field);
    ASSERT_TRUE(field->isVisible());
    // A line edit holds a single line, so the cue's line break is turned into a space, and the
    // whole text starts out selected.
    EXPECT_EQ(field->selectedText(), QStringLiteral("second line and more"));
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("second line and more"));
    // A part of it, by the keyboard.
    field->setCursorPosition(0);
    // Two steps with Shift held from position 0 select "s" and "e"; the copy must replace the
    // whole line taken before.
    QTest::keyClick(field, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("se"));
    QTest::keyClick(field, Qt::Key_Escape);
    // Escape hides the field and does not delete it, so the pointer can still be read.
    EXPECT_FALSE(field->isVisible());
}

// A drag across a cue's painted text selects the part it passes over, the
// selection following the pointer, and the copy keys take that part; the
// playhead stays. A click without a drag still seeks and opens no field.
TEST_F(SubtitleListViewTest, ADragAcrossACuesTextSelectsThePartItCoversForCopying)
{
    SubtitleDocument d;
    d.cues = {cue(10000, 12000, QStringLiteral("first")), cue(20000, 22000, QStringLiteral("second line\nand more"))};
    subtitles.applyImportedDocument(d);
    auto view = makeView();
    QListView *list = view->listView();
    QWidget *viewport = list->viewport();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return list->visualRect(view->rowsModel()->index(1)).height() > 0; }));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // The text as the field holds it, with the line break as a space; the lengths and prefixes
    // below are taken from this and not from the cue.
    const QString whole = QStringLiteral("second line and more");

    const QRect second = list->visualRect(view->rowsModel()->index(1));
    // Along the painted text's first line, from just before its first letter.
    const int y = second.top() + second.height() / 2;
    const QPoint start(second.left() + 7, y);
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // The field may not exist before the first drag, so a null pointer counts as not visible.
    EXPECT_FALSE(view->cueTextField() && view->cueTextField()->isVisible()) << "a press alone selects nothing";
    // Still in the same row, 40 px short of its right edge and well past the short text, so the
    // selection must stop at the last letter.
    QTest::mouseMove(viewport, QPoint(second.right() - 40, y));
    QLineEdit *field = view->cueTextField();
    ASSERT_TRUE(field);
    ASSERT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), whole);
    EXPECT_EQ(field->selectedText(), whole) << "dragged past the end of the text";

    // Back to the middle of the text: the selection shrinks with the pointer.
    const int afterSecond = field->fontMetrics().horizontalAdvance(QStringLiteral("second l"));
    // The field's left edge in viewport coordinates plus the drawn width of "second l" puts the
    // pointer about eight letters in, whatever the font.
    const QPoint back(field->mapTo(viewport, QPoint(0, 0)).x() + afterSecond, y);
    QTest::mouseMove(viewport, back);
    const QString part = field->selectedText();
    // Only the first word is demanded, since rounding in the font decides whether the letter at
    // the pointer is taken.
    EXPECT_TRUE(part.startsWith(QStringLiteral("second"))) << part.toStdString();
    EXPECT_LT(part.size(), whole.size()) << part.toStdString();
    // The exact length comes from the field itself: if the cursor position under the pointer is 8,
    // the selection must be the first 8 letters, "second l".
    EXPECT_EQ(part, whole.left(field->cursorPositionAt(field->mapFrom(viewport, back))));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, back);
    EXPECT_TRUE(field->isVisible());
    // The release must neither close the field nor change what was selected.
    EXPECT_EQ(field->selectedText(), part);
    // The playhead has been at 0 since the video was loaded; a click on this row would have moved
    // it to 20 s.
    EXPECT_DOUBLE_EQ(store->currentTime(), 0.0) << "a drag is no click: the playhead stays";
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), part);
    QTest::keyClick(field, Qt::Key_Escape);
    // Fatal, because the check that a click opens no field means nothing if this one is still
    // open.
    ASSERT_FALSE(field->isVisible());

    // A click on the first cue's text, the pointer still within a drag's
    // distance: it seeks, and no text is put over the row.
    const QRect first = list->visualRect(view->rowsModel()->index(0));
    const QPoint onFirst(first.left() + 20, first.top() + first.height() / 2);
    QTest::mousePress(viewport, Qt::LeftButton, {}, onFirst);
    QTest::mouseMove(viewport, onFirst + QPoint(1, 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, onFirst + QPoint(1, 0));
    EXPECT_DOUBLE_EQ(store->currentTime(), 10.0);
    EXPECT_FALSE(field->isVisible());
}

TEST_F(SubtitleListViewTest, ACueOfTwoLinesIsListedOnTwoLines)
{
    // Both texts fit one line of the list; only the line break may make the first row taller.
    SubtitleDocument d;
    d.cues = {cue(10000, 12000, QStringLiteral("Hello world\nsecond line")),
              cue(20000, 22000, QStringLiteral("Hello world second line"))};
    subtitles.applyImportedDocument(d);
    auto view = makeView();
    QListView *list = view->listView();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return list->visualRect(view->rowsModel()->index(1)).height() > 0; }));
    const int broken = list->visualRect(view->rowsModel()->index(0)).height();
    const int flat = list->visualRect(view->rowsModel()->index(1)).height();
    // The extra height must be a whole line of body text; 2 px are allowed for spacing that
    // differs between one line and two.
    EXPECT_GE(broken - flat, QFontMetrics(Typography::body()).height() - 2);
}

// A long document is measured on worker threads: the rows stand at their
// estimates until then, and then every row has the height its text needs,
// exactly as a short document's rows (one line, two, a long wrapped one,
// wide characters, a speaker chip).
TEST_F(SubtitleListViewTest, ALongDocumentsRowsTakeTheirMeasuredHeights)
{
    const QStringList texts = {QStringLiteral("one short line"), QStringLiteral("a cue\nof two lines"),
                               QStringLiteral("a long cue ").repeated(12), QStringLiteral("字幕").repeated(30)};
    SubtitleDocument d;
    // 500 cues above the limit, so the background path is taken even if the limit is changed.
    const int cues = int(SubtitleRowDelegate::measureInBackgroundFrom) + 500;
    for (int i = 0; i < cues; ++i) {
        // Four texts and a speaker on every third cue repeat together every 12 cues, so each text
        // occurs both with and without a speaker chip.
        SubtitleCue c = cue(qint64(i) * 30, qint64(i) * 30 + 25, texts[i % texts.size()]);
        if (i % 3 == 0)
            c.speaker = SubtitleSpeaker{QStringLiteral("spk_1"), QStringLiteral("Speaker with a long name")};
        d.cues.push_back(c);
    }
    subtitles.applyImportedDocument(d);
    auto view = makeView();
    auto *delegate = qobject_cast<SubtitleRowDelegate *>(view->listView()->itemDelegate());
    ASSERT_TRUE(delegate);
    // Until this holds, rows may still stand at estimated heights, and comparing them would fail
    // at random.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return delegate->hasMeasuredAll(); }));
    // Lets the list handle what the end of measuring has queued before the row rectangles are
    // read.
    QCoreApplication::processEvents();
    const SubtitleRowDelegate::Metrics metrics = SubtitleRowDelegate::Metrics::current();
    // The same sum the delegate has to use: 8 px of padding on both sides, the star, and 8 px
    // between text and star, but never under 40. A width of 420 leaves 396 less the star. If the
    // row's padding changes, this line must change with it.
    const int textWidth = std::max(40, delegate->width() - 2 * 8 - SubtitleRowDelegate::kStarSize - 8);
    // 40 rows cover the 12 combinations three times. At 30 ms a cue they end after about 1.2 s,
    // far before the cut at 50 s.
    for (int r = 0; r < 40; ++r) {
        const SubtitleRowsModel::Row &row = view->rowsModel()->row(r);
        if (row.kind != SubtitleRowsModel::Kind::cue)
            continue;
        const SubtitleItem &item = subtitles.displayList()[std::size_t(row.cue)];
        SCOPED_TRACE(item.text.left(20).toStdString());
        EXPECT_EQ(view->listView()->visualRect(view->rowsModel()->index(r)).height(),
                  SubtitleRowDelegate::rowHeight(metrics, item.text, item.speaker, textWidth));
    }
}

TEST_F(SubtitleListViewTest, TheSearchTakesTheFocusOnlyWhenClicked)
{
    SubtitleDocument d;
    d.cues = {cue(10000, 12000, QStringLiteral("first"))};
    subtitles.applyImportedDocument(d);
    auto view = makeView();
    // The text field wraps an inner editor, and it is the editor that holds the keyboard focus.
    QWidget *search = view->findChild<AppTextField *>()->lineEditor();
    ASSERT_TRUE(search);
    ASSERT_TRUE(search->isVisible());

    // Opened, the window hands its first focus to the first control that takes
    // Tab: not the search, or Space would type there instead of playing.
    view->activateWindow();
    // Focus is given only in an active window; without this wait the next check would pass for the
    // wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QCoreApplication::processEvents();
    EXPECT_FALSE(search->hasFocus());

    // A click still puts the caret there.
    QTest::mouseClick(search, Qt::LeftButton);
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return search->hasFocus(); }));
}

TEST_F(SubtitleListViewTest, OffersToRecogniseAndToResumeASavedTask)
{
    FakeRecognitionRunner runner;
    // Prepared here but kept from the runner, so the first look at the guidance is without a saved
    // task.
    RecognitionTaskRecord record;
    record.backend = RecognitionBackend::doubao;
    record.taskId = QStringLiteral("t1");
    subtitles.attachRecognition(&runner, nullptr, nullptr);
    auto view = makeView(true);
    // One row more than the same state has when recognition is not offered, and the new one stands
    // first.
    ASSERT_EQ(view->guidanceRows().size(), 2);
    EXPECT_EQ(view->guidanceRows().first()->title(), L10n::text(L10nKeys::SubtitleActions::recognize));
    view->guidanceRows().first()->click();
    EXPECT_EQ(recognitionRequests, 1);

    // The offer to resume appears as soon as the store finds the saved task.
    runner.records[video] = record;
    // Only this call makes the store ask the runner; putting the record into the runner changes
    // nothing in the view by itself.
    AsyncTest::run(subtitles.refreshResumableTask());
    ASSERT_EQ(view->guidanceRows().size(), 3);
    // The resume entry takes the second place. The rows are fetched again each time, since the set
    // of them changes.
    EXPECT_EQ(view->guidanceRows().at(1)->title(), L10n::text(L10nKeys::Recognition::resumeEntry));

    // A document without cues still counts as one, so the first entry now offers to recognise
    // again.
    subtitles.applyImportedDocument({});
    ASSERT_EQ(view->state(), SubtitleListView::State::emptyDocument);
    EXPECT_EQ(view->guidanceRows().first()->title(), L10n::text(L10nKeys::SubtitleActions::rerecognize));
}

// Follows the toolbar through a whole run, once in each layout: the button before it, the capsule
// during it, and neither of them once cues are there.
TEST_F(SubtitleListViewTest, ToolbarOffersRecognitionWithoutCuesAndShowsTheRunningStep)
{
    makeConfiguration();
    RecognitionSettings settings = config->recognition();
    settings.backend = RecognitionBackend::appleSpeech;
    ASSERT_TRUE(config->setRecognition(settings));
    FakeRecognitionRunner runner;
    subtitles.attachRecognition(&runner, nullptr, nullptr);

    for (bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact" : "wide");
        subtitles.closeLogDialog();
        // The first pass ends with cues loaded, and they would hide the recognise button in the
        // second.
        subtitles.resetState();
        SubtitleActions actions(environment(true), compact);
        actions.show();
        ASSERT_TRUE(actions.recognizeButton());
        EXPECT_TRUE(actions.recognizeButton()->isVisibleTo(&actions));
        EXPECT_EQ(actions.recognizeButton()->text(), L10n::text(L10nKeys::SubtitleActions::recognize));
        EXPECT_FALSE(actions.progressCapsule()->isVisibleTo(&actions));

        subtitles.recognizeSubtitles();
        // The run counts as started as soon as the call returns; no event from the runner is
        // needed for it.
        ASSERT_TRUE(subtitles.isRecognizing());
        EXPECT_FALSE(actions.recognizeButton()->isVisibleTo(&actions));
        EXPECT_TRUE(actions.progressCapsule()->isVisibleTo(&actions));
        // Before the first step is reported there is no number to show, so the capsule carries a
        // general text.
        EXPECT_EQ(actions.progressCapsule()->text(), L10n::text(L10nKeys::Task::subtitleRunning));
        SubtitleLogEntry entry;
        entry.step = 2;
        entry.totalSteps = 5;
        // The channel is read through the event loop, so the step shows up later and has to be
        // waited for.
        runner.last()->channel->yield(SubtitleEvent{entry});
        const QString stepText = L10n::text(L10nKeys::Task::subtitleStep, {qint64(2), qint64(5)});
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return actions.progressCapsule()->accessibleName() == stepText; }));
        EXPECT_EQ(actions.progressCapsule()->text(), stepText);

        SubtitleDocument document;
        document.cues = {cue(0, 1000, QStringLiteral("hi"))};
        // The result goes in before the channel is finished; the cues have to be in the store when
        // the run ends, or the recognise button would come back.
        runner.last()->channel->yield(SubtitleEvent{document});
        runner.last()->channel->finish();
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return !subtitles.isRecognizing(); }));
        EXPECT_FALSE(actions.progressCapsule()->isVisibleTo(&actions));
        EXPECT_FALSE(actions.recognizeButton()->isVisibleTo(&actions)) << "cues loaded: no recognition offered";
    }
}

TEST_F(SubtitleListViewTest, ARunOverCuesFitsTheHeaderIntoANarrowPanel)
{
    // This local `config` hides the fixture's member of the same name. Its credentials live in
    // memory, so the test leaves no trace in the system's credential store.
    ConfigStore::Options options;
    options.folder = folder.filePath(QStringLiteral("config"));
    options.credentials = std::make_shared<InMemoryCredentialStore>();
    ConfigStore config(std::move(options));
    RecognitionSettings settings = config.recognition();
    settings.backend = RecognitionBackend::appleSpeech;
    ASSERT_TRUE(config.setRecognition(settings));
    // Attaches the stores again, this time with a configuration, which must be in place before the
    // run starts.
    subtitles.attach(store.get(), cuts.get(), &config);
    FakeRecognitionRunner runner;
    subtitles.attachRecognition(&runner, nullptr, nullptr);
    SubtitleDocument d;
    d.cues = {cue(10000, 12000, QStringLiteral("first"))};
    subtitles.applyImportedDocument(d);

    auto view = makeView(true);
    auto *actions = view->findChild<SubtitleActions *>();
    ASSERT_TRUE(actions);
    subtitles.recognizeSubtitles();
    ASSERT_TRUE(subtitles.isRecognizing());
    SubtitleLogEntry entry;
    entry.step = 3;
    entry.totalSteps = 4;
    runner.last()->channel->yield(SubtitleEvent{entry});
    const QString stepText = L10n::text(L10nKeys::Task::subtitleStep, {qint64(3), qint64(4)});
    // The accessible name keeps the step at any width, while the visible text depends on the room,
    // so the arrival of the step is read from the name.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return actions->progressCapsule()->accessibleName() == stepText; }));

    // With room the step is spelled out.
    view->resize(1200, 600);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return actions->progressCapsule()->text() == stepText; }));

    // The panel beside the player keeps its width: the header gives up the
    // step text rather than reaching past the panel's edge.
    const int narrow = view->minimumSizeHint().width();
    view->resize(narrow, 600);
    // Every button whole and inside the panel once the header has settled.
    const auto fits = [&] {
        // The toolbar's right edge, in the view's coordinates, must not lie beyond the view.
        if (actions->mapTo(view.get(), QPoint(actions->width(), 0)).x() > view->width())
            return false;
        // right() is x + width - 1, hence the >=: in a toolbar 200 px wide, a button at 170 that
        // is 30 wide ends at 199 and fits, while one 31 wide does not. A button narrower than its
        // size hint would have its content cut off.
        for (AppButton *button : actions->findChildren<AppButton *>())
            if (button->isVisibleTo(actions) &&
                (button->geometry().right() >= actions->width() || button->width() < button->sizeHint().width()))
                return false;
        return true;
    };
    // Both conditions are awaited together, because the header may pass through sizes where only
    // one of them holds.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return actions->progressCapsule()->text().isEmpty() && fits(); }));
    EXPECT_TRUE(actions->progressCapsule()->isVisibleTo(view.get()));
    // The shortened capsule still tells a screen reader the full step.
    EXPECT_EQ(actions->progressCapsule()->accessibleName(), stepText);

    // Finished without a document: the run ends all the same and the capsule goes.
    runner.last()->channel->finish();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !subtitles.isRecognizing(); }));
    EXPECT_FALSE(actions->progressCapsule()->isVisibleTo(view.get()));
}

TEST_F(SubtitleListViewTest, FollowsTheCurrentCueExceptRightAfterTheUserActs)
{
    SubtitleDocument d;
    // Cue i runs from i * 0.3 s for 0.25 s, and the last one ends at 89.95 s. The cut at 50 s puts
    // a divider before cue 167, so from there on rows and cues differ by one and rowOfCue() is
    // needed.
    for (int i = 0; i < 300; ++i)
        d.cues.push_back(cue(i * 300, i * 300 + 250, QStringLiteral("cue %1").arg(i)));
    subtitles.applyImportedDocument(d);
    auto view = makeView();
    QListView *list = view->listView();
    QScrollBar *bar = list->verticalScrollBar();
    // Rows are laid out in batches; wait for the last one.
    const auto laidOut = [&] {
        return AsyncTest::waitUntil([&] {
            return list->visualRect(view->rowsModel()->index(view->rowsModel()->rowCount() - 1)).isValid();
        });
    };
    ASSERT_TRUE(laidOut());

    // Playback moves the playhead into `index`; the main window hands every move to the store.
    const auto playTo = [&](int index) {
        // 0.1 s into the cue: for 200 that is 60.1 s, inside 60.0 to 60.25 s.
        store->seekTo(index * 0.3 + 0.1);
        subtitles.updateCurrentSubtitle();
        ASSERT_EQ(subtitles.lastHighlightedIndex(), index);
    };
    const auto centred = [&](int index) {
        // Centred means within about one row of the viewport's middle, since the scroll bar need
        // not stop at the exact pixel.
        const QRect row = list->visualRect(view->rowsModel()->index(view->rowsModel()->rowOfCue(index)));
        return row.isValid() && row.top() <= list->viewport()->height() / 2 + row.height() &&
               row.bottom() >= list->viewport()->height() / 2 - row.height();
    };

    playTo(200);
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return centred(200); })) << "playback scrolls the cue to the middle";

    // A click on a row seeks to it; that change holds the list still, the next one follows.
    const QRect clicked = list->visualRect(view->rowsModel()->index(view->rowsModel()->rowOfCue(199)));
    view->clickAt(clicked.center());
    // Taken after the click but before the store hears of the new position, so a scroll caused by
    // the highlight change would show.
    const int afterClick = bar->value();
    subtitles.updateCurrentSubtitle();
    ASSERT_EQ(subtitles.lastHighlightedIndex(), 199);
    EXPECT_EQ(bar->value(), afterClick);
    EXPECT_TRUE(subtitles.subtitleSkip());
    // Cue 20 is far from the present position, so the list cannot be right by having stayed where
    // it was.
    playTo(20);
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return centred(20); }));

    // Typing in the search field: the next change holds still, the one after follows.
    view->setSearchKeyword(QStringLiteral("cue"));
    // The search builds the rows anew. The position is read only after they are laid out, or the
    // new layout could pass for a scroll.
    ASSERT_TRUE(laidOut());
    const int afterSearch = bar->value();
    playTo(250);
    EXPECT_EQ(bar->value(), afterSearch);
    playTo(100);
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return centred(100); }));

    // While the user drags the scroll bar the list stays where it is put, without using up the gate.
    bar->setSliderDown(true);
    bar->setValue(0);
    playTo(280);
    EXPECT_EQ(bar->value(), 0);
    bar->setSliderDown(false);
    // Still true: a change ignored during a drag must not be counted as the one change that a
    // click or a search lets pass.
    EXPECT_TRUE(subtitles.subtitleSkip());

    // No cue under the playhead: nothing moves and the gate is untouched.
    store->seekTo(95);
    subtitles.updateCurrentSubtitle();
    ASSERT_EQ(subtitles.lastHighlightedIndex(), -1);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(subtitles.subtitleSkip());
    playTo(150);
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return centred(150); }));
}

TEST_F(SubtitleListViewTest, SingleSegmentModeListsTheSegmentThePlaybackIsIn)
{
    makeConfiguration();
    // Segments [0, 25), [25, 50), [50, 100].
    store->seekTo(25);
    // The cut is made at the playhead, which is why it is moved to 25 s first and then back to 0.
    cuts->addCutPoint();
    store->seekTo(0);
    player->completeAllSeeks();
    SubtitleDocument d;
    d.cues = {cue(10000, 12000, QStringLiteral("opening")), cue(24000, 26000, QStringLiteral("over the cut")),
              cue(30000, 31000, QStringLiteral("middle")), cue(60000, 61000, QStringLiteral("late")),
              cue(70000, 71000, QStringLiteral("later"))};
    subtitles.applyImportedDocument(d);
    auto view = makeView();
    subtitles.setOnlySegmentSubtitle(true);
    ASSERT_TRUE(subtitles.overlayStyle().onlySegmentSubtitle);
    // In this mode a cue belongs to each segment it touches, and there are no dividers. Cue 1 (24
    // s to 26 s) is listed here and again in the middle segment.
    EXPECT_EQ(rows(*view), (std::vector<int>{0, 1}));

    // Playback reports the playhead every 40 ms of video; the list changes as it crosses each cut.
    const std::vector<int> bySegment[] = {{0, 1}, {1, 2}, {3, 4}};
    store->togglePlay();
    ASSERT_TRUE(store->isPlaying());
    int checked = 0;
    // Every seventh report, so one sample each 0.28 s: 357 of them in 100 s, enough to land on
    // both sides of each cut.
    for (int tick = 1; tick * 0.04 < 100; tick += 7) {
        const double t = tick * 0.04;
        player->reportTime(t);
        ASSERT_DOUBLE_EQ(store->currentTime(), t);
        // The segments are half open: a time right on a cut belongs to the segment that begins
        // there.
        const int segment = t < 25 ? 0 : t < 50 ? 1 : 2;
        ASSERT_EQ(rows(*view), bySegment[segment]) << "at " << t << " s";
        ASSERT_EQ(view->displayedSubtitleCount(), int(bySegment[segment].size())) << "at " << t << " s";
        ++checked;
    }
    // Keeps the loop honest: if it ended early or never ran, the checks inside would prove
    // nothing.
    EXPECT_GT(checked, 300);

    // Back into the middle segment, then the cues change under a playhead that stays there.
    player->reportTime(40);
    // A jump backwards must switch the list just as playing forwards does.
    EXPECT_EQ(rows(*view), bySegment[1]);
    d.cues = {cue(26000, 27000, QStringLiteral("new middle")), cue(45000, 47000, QStringLiteral("new end")),
              cue(80000, 81000, QStringLiteral("new late"))};
    subtitles.applyImportedDocument(d);
    // Of the new cues, those at 26 s and 45 s lie in [25, 50) and the one at 80 s does not. The
    // list has to change although the playhead has not moved.
    EXPECT_EQ(rows(*view), (std::vector<int>{0, 1}));
    player->reportTime(41);
    EXPECT_EQ(rows(*view), (std::vector<int>{0, 1}));

    // A cut under the playhead makes it the start of another segment, [41, 50).
    store->togglePlay();
    cuts->addCutPoint();
    player->completeAllSeeks();
    // Cue 0 ends at 27 s and now lies in [25, 41), so only the cue at 45 s is left.
    EXPECT_EQ(rows(*view), (std::vector<int>{1}));
    EXPECT_EQ(view->displayedSubtitleCount(), 1);

    // Leaving the mode lists every cue, under the cut that opens its segment.
    subtitles.setOnlySegmentSubtitle(false);
    // The cuts are at 25, 41 and 50 s and the cues start at 26, 45 and 80 s, so each cue has a
    // divider of its own above it.
    EXPECT_EQ(rows(*view), (std::vector<int>{-1, 0, -1, 1, -1, 2}));
}

} // namespace

// The panel is made once per window and stays through language switches: its
// title, search field, guidance, badge and toolbar must read exactly like a
// panel made fresh in the new language, with and without cues.
TEST_F(SubtitleListViewTest, ALanguageSwitchRewritesEveryTextInPlace)
{
    LocalizationStore &localization = LocalizationStore::shared();
    // The localization store is shared by the whole process. The selection is kept here and put
    // back at the end, or later tests would run in the wrong language.
    const auto before = localization.selection();
    const auto select = [&](const char *id) {
        localization.setSelection(LocalizationStore::Selection::language(QString::fromLatin1(id)));
    };
    // The pass without a document has to come first, because the cues of the other stay in the
    // store.
    for (const bool withCues : {false, true}) {
        SCOPED_TRACE(withCues ? "cues" : "no document");
        if (withCues) {
            SubtitleDocument d;
            d.cues = {cue(1000, 2000, QStringLiteral("hello")), cue(3000, 4000, QStringLiteral("world"))};
            subtitles.applyImportedDocument(d);
        }
        select("ru");
        const auto view = makeView(true);
        const QStringList russian = widgetTexts(view.get());
        select("en");
        const QStringList switched = widgetTexts(view.get());
        // Guards the comparison below: if the switch did nothing at all, old and new panel could
        // still agree.
        EXPECT_NE(switched, russian);
        EXPECT_TRUE(switched.contains(L10n::text(L10nKeys::Root::panelSubtitleList)));
        // The placeholder is demanded only with cues, since the search field is not shown without
        // a list.
        EXPECT_TRUE(switched.contains(L10n::text(L10nKeys::SubtitleList::searchPlaceholder)) || !withCues);
        const auto fresh = makeView(true);
        // Joined into one string, so the order of the texts counts too and a failure prints both
        // panels in full.
        EXPECT_EQ(switched.join(u'\n').toStdString(), widgetTexts(fresh.get()).join(u'\n').toStdString());
    }
    localization.setSelection(before);
}

// Every emotion a cue can carry draws a picture of its own: no two share one,
// and none is the warning triangle the list uses for problems.
TEST(SubtitleRowDelegateEmotions, EachEmotionDrawsItsOwnIcon)
{
    // One size and one colour for all, so two pictures can differ only in their shape.
    const auto drawn = [](const QString &symbol) {
        return AppIcons::tinted(symbol, 20, Qt::black, 1.0).toImage();
    };
    const QImage warning = drawn(QStringLiteral("exclamationmark.triangle.fill"));
    QList<QImage> seen;
    for (const char *emotion : {"angry", "happy", "sad", "surprise"}) {
        SCOPED_TRACE(emotion);
        const QString symbol = SubtitleRowDelegate::emotionSymbol(QString::fromLatin1(emotion));
        ASSERT_FALSE(symbol.isEmpty());
        const QImage image = drawn(symbol);
        // Two null images compare equal, and a null one differs from any real picture, so this has
        // to be ruled out first.
        ASSERT_FALSE(image.isNull());
        EXPECT_NE(image, warning);
        // Each picture is compared with those before it, which covers all six pairs of the four.
        for (const QImage &other : seen)
            EXPECT_NE(image, other);
        seen.append(image);
    }
}
