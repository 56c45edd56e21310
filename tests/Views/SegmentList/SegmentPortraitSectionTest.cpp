// The segment section of the portrait panel, in the editor as the application
// puts it together: its header carries the statistics, the cut-point badge and
// the list's commands, and exporting every segment from there writes them.
#include "App/AppDependencies.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/CollapsibleSectionTitle.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Root.h"
#include "Localization/L10nKeys/SegmentList.h"
#include "Localization/LanguagePackCatalog.h"
#include "Localization/LocalizationStore.h"
#include "Models/Export/ExportReceipt.h"
#include "Stores/Export/ExportStore.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Video/VideoChangeHandler.h"
#include "Stores/Video/VideoStore.h"
#include "Views/App/EditorLayout.h"
#include "Views/App/ExportWorkflowInstaller.h"
#include "Views/App/PanelCollapsibleSection.h"
#include "Views/App/ReadyRootView.h"
#include "Views/Export/ExportOptionsSheet.h"
#include "Views/SegmentList/CutSegmentsAvailableStats.h"
#include "support/AsyncTest.h"
#include "support/EditorWindowFixture.h"
#include "support/FakeFileDialogService.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <map>

#include <gtest/gtest.h>

namespace {

namespace Keys = L10nKeys::SegmentList;

// The first visible child of `root` of type T that `accept` takes.
template <typename T>
T *shownChild(QWidget *root, const std::function<bool(T *)> &accept = [](T *) { return true; })
{
    // The search goes through all levels below the root. A child counts as visible only when its
    // ancestors are shown too, so widgets in a hidden variant of the header are passed over. Gives
    // null when nothing fits, so callers check before use.
    for (T *child : root->findChildren<T *>()) {
        if (child->isVisible() && accept(child))
            return child;
    }
    return nullptr;
}

QRect rectIn(const QWidget *w, const QWidget *ancestor)
{
    // The second widget must be an ancestor of the first, as mapTo requires. With both rectangles
    // in the same coordinates, widgets with different parents can be compared.
    return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size());
}

} // namespace

// Goes from a tall clip to the portrait layout, cuts it, checks the header at two widths, and then
// exports through the same button a user would press. Each stage waits for the one before it,
// because loading, layout and export finish at their own pace.
TEST(SegmentPortraitSection, HeaderShowsTheRunAndExportsEverySegment)
{
    // Set before any widget is built, since the header's texts, and with them the widths measured
    // below, depend on the language.
    ScopedLanguage language{QStringLiteral("en")};
    QTemporaryDir home;
    const QString clip = QDir(home.path()).filePath(QStringLiteral("tall.mp4"));
    // 144 by 256 is a 9:16 picture, taller than wide, to go with the portrait layout. It lasts ten
    // seconds, so nine cuts at whole seconds fit inside.
    ASSERT_TRUE(EditorWindow::makePictureClip(clip, QStringLiteral("144x256"), 10));
    EditorWindow window(
        EditorWindow::Options{QDir(home.path()).filePath(QStringLiteral("config")), EditorWindow::Player::fake, {}});
    // Takes the place of the system's file dialogs, which would wait for a person to answer.
    FakeFileDialogService dialogs;
    AppDependencies &dependencies = window.dependencies();
    ReadyRootView *page = &window.page();
    ExportWorkflowInstaller::install(page, dependencies, &dialogs);
    page->resize(900, 1200); // the narrowest window, at portrait proportions
    page->show();
    AsyncTest::run(dependencies.videoStore()->loadVideo(clip));
    // The editor layout is fetched only once no load is pending.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return dependencies.videoChangeHandler()->pendingLoads() == 0; }));
    EditorLayout *editor = page->editorLayout();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return editor->isPortrait() && editor->portraitPanel()->isVisible(); },
                                     20000));
    VideoStore *video = dependencies.videoStore();
    // Compared with 9.5 and not 10, since a clip's measured duration can differ slightly from the
    // one asked for. The last cut at 9 still lies inside.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return video->duration() > 9.5; }, 20000));
    CutPointStore *cuts = dependencies.cutPointStore();
    // Cuts at 1 to 9 split the ten seconds into ten segments of about one second; the start and
    // the end need no cut.
    for (int second = 1; second <= 9; ++second) {
        video->seekTo(second);
        cuts->addCutPoint();
    }
    ASSERT_EQ(cuts->cutSegments().size(), 10);
    // Layout requests are posted events. Delivering them now, for every receiver, lets the new
    // segments take their place before anything is measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    PanelCollapsibleSection *section = editor->portraitSection(SidePanel::segments);
    ASSERT_TRUE(section && section->isVisible());
    QWidget *header = section->headerTrailing();
    ASSERT_TRUE(header) << "only the title beside the segment section";
    ASSERT_TRUE(header->isVisible());

    // Statistics, the cut-point badge, Export All and the "…" menu, each whole
    // inside the window, in the narrowest window and in a wide one.
    CutSegmentsAvailableStats *stats = nullptr;
    AppButton *exportAll = nullptr;
    QToolButton *more = nullptr;
    // The widgets are looked up again at each width, because which of them are visible may change
    // with it. The pointers live outside the loop, so the export below uses those found at 1500.
    for (const int width : {900, 1500}) {
        SCOPED_TRACE(width);
        page->resize(width, 1200);
        // Pending layout requests go first, then the remaining events, so the rectangles below
        // belong to the new width.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        stats = shownChild<CutSegmentsAvailableStats>(header);
        // The header can hold several labels, so the badge is known by its text. It counts the 9
        // cuts, not the 10 segments.
        auto *badge = shownChild<QLabel>(
            header, [](QLabel *l) { return l->text() == L10n::plural(L10nKeys::Root::cutPointCount, 9); });
        exportAll = shownChild<AppButton>(
            header, [](AppButton *b) { return b->text() == L10n::text(Keys::batchExport); });
        // A tool button that carries a menu is the one wanted; others in the header are passed
        // over.
        more = shownChild<QToolButton>(header, [](QToolButton *b) { return b->menu() != nullptr; });
        ASSERT_TRUE(stats);
        ASSERT_TRUE(badge);
        ASSERT_TRUE(exportAll);
        ASSERT_TRUE(more);
        for (QWidget *shown : {static_cast<QWidget *>(stats), static_cast<QWidget *>(badge),
                               static_cast<QWidget *>(exportAll), static_cast<QWidget *>(more)}) {
            const char *name = shown->metaObject()->className();
            // The whole rectangle has to lie inside. At a page width of 900, a button starting at
            // 860 and 80 wide would reach 940 and fail.
            EXPECT_TRUE(page->rect().contains(rectIn(shown, page))) << name;
            // Catches a widget squeezed until its text is cut, which would still pass the check
            // against the window's edges.
            EXPECT_GE(shown->width(), shown->minimumSizeHint().width()) << name;
            // The section shows either a collapsible or a plain title, so the overlap is measured
            // against the one in use.
            EXPECT_FALSE(rectIn(shown, page).intersects(rectIn(section->collapsibleTitle()->isVisible()
                                                                   ? static_cast<QWidget *>(section->collapsibleTitle())
                                                                   : section->plainTitle(),
                                                               page)))
                << name << " over the title";
        }
    }
    QStringList entries;
    // Separators and hidden actions are left out, so the comparison covers what a user can read,
    // in menu order.
    for (QAction *action : more->menu()->actions()) {
        if (!action->isSeparator() && action->isVisible())
            entries << action->text();
    }
    EXPECT_EQ(entries, (QStringList{L10n::text(Keys::extractAudioMenu), L10n::text(Keys::clearCutPointsMenu)}));
    EXPECT_TRUE(exportAll->isEnabled());

    // Export All from the section header: the options, then one file per segment.
    ExportStore *exports = dependencies.exportStore();
    QTest::mouseClick(exportAll, Qt::LeftButton);
    // Checked without waiting: the click has to place the request before it returns.
    ASSERT_TRUE(exports->pendingRequest());
    ExportOptionsSheet *sheet = nullptr;
    // The sheet can be on screen before its options are ready, so the wait goes on until its
    // export button can be used. The pointer is kept for the click below.
    ASSERT_TRUE(AsyncTest::waitUntil([&] {
        sheet = shownChild<ExportOptionsSheet>(page);
        return sheet && sheet->isExportEnabled();
    }, 30000));
    sheet->exportButton()->click();
    // Any of the four states ends the wait. A short export may be over before the first look, so
    // waiting only for a running one could miss it.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return exports->isExporting() || exports->pendingPreflight()
                                                  || exports->completionReceipt() || exports->errorMessage(); },
                                     30000));
    if (exports->pendingPreflight())
        exports->confirmPreflight();
    // Not exporting is no proof of being finished, as it also holds before the start. A receipt or
    // an error is therefore required too.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !exports->isExporting() && !exports->pendingPreflight()
                                                  && (exports->completionReceipt() || exports->errorMessage()); },
                                     180000));
    // On failure the export's own error message is printed, which tells more than a missing
    // receipt.
    ASSERT_TRUE(exports->completionReceipt()) << exports->errorMessage().value_or(QString()).toStdString();
    const ExportReceipt &receipt = *exports->completionReceipt();
    ASSERT_EQ(receipt.items.size(), 10);
    const QDir folder(receipt.outputDirectory);
    const QStringList written = folder.entryList(QDir::Files | QDir::NoDotAndDotDot);
    // At least ten, since the folder may hold files besides the segments; the receipt above gives
    // the exact number.
    EXPECT_GE(written.size(), 10) << receipt.outputDirectory.toStdString();
    for (const ExportReceipt::Item &item : receipt.items)
        EXPECT_GT(item.sizeBytes, 0) << item.name.toStdString();
}

// The segment header's share is written as each built-in language's locale
// writes a percentage: Russian puts a space before the sign.
TEST(CutSegmentsAvailableStatsTest, PercentageFollowsEachBuiltInLanguage)
{
    // The no-break space U+00A0 looks like a plain space but compares as different.
    const QString nbsp(QChar(0x00A0));
    const std::map<QString, QString> expected{
        {QStringLiteral("en"), QStringLiteral("100.0%")},
        {QStringLiteral("ja"), QStringLiteral("100.0%")},
        {QStringLiteral("ko"), QStringLiteral("100.0%")},
        {QStringLiteral("ru"), QStringLiteral("100,0") + nbsp + QStringLiteral("%")},
        {QStringLiteral("zh-Hans"), QStringLiteral("100.0%")},
    };
    const QStringList languages = LanguagePackCatalog::builtInIDs();
    // A built-in language added without an expected text fails here, which is the reminder to
    // extend the table.
    ASSERT_EQ(languages.size(), int(expected.size()));
    const LocalizationStore::Selection before = LocalizationStore::shared().selection();
    // The selection is shared by the whole process. The guard puts it back even when an assertion
    // returns from the middle of the loop.
    const auto restore = qScopeGuard([&] { LocalizationStore::shared().setSelection(before); });
    for (const QString &language : languages) {
        SCOPED_TRACE(language.toStdString());
        LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(language));
        // Looking up a missing key with at() would throw, so an unknown language is stopped here
        // first.
        ASSERT_TRUE(expected.count(language));
        EXPECT_EQ(CutSegmentsAvailableStats::percentText(100.0), expected.at(language));
    }
}
