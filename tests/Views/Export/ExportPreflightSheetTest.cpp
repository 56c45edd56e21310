/*
 * Drives the export preflight sheet through its accessors and checks what a user would see:
 * badges, counts, footer text, fix buttons, menus and the window title. The fixture holds one
 * pending request and a log of callbacks. A test fills the request, builds the sheet from it and
 * an environment, then clicks or types. A choice in a segment's menu comes back through the
 * environment, which marks the segment in the pending request and pushes that into the sheet again
 * with setState().
 */
#include "Localization/LanguagePackCatalog.h"
#include "support/CutPointStoreFixture.h"

#include "DesignSystem/Components/AppButton.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Preflight.h"
#include "Localization/L10nKeys/Segment.h"
#include "Localization/LocalizationStore.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Config/UserPresetStore.h"
#include "Views/Export/ExportParamsSheet.h"
#include "Views/Export/ExportPreflightSheet.h"
#include "Views/Export/SegmentExportMenuPopover.h"
#include "Views/Export/SegmentExportMenuRow.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace K = L10nKeys::Preflight;

namespace {

// A finding about the whole request passes std::nullopt as its segment. The fix text stays empty
// unless given.
ExportPreflightIssue issue(ExportPreflightSeverity severity, std::optional<qint64> segment, const QString &message,
                           std::optional<QString> fix = std::nullopt)
{
    ExportPreflightIssue i;
    i.severity = severity;
    i.segmentId = segment;
    i.message = message;
    i.fix = std::move(fix);
    return i;
}

// Members are destroyed in reverse order, so sheet, declared last, goes before the preset store,
// config and log that its environment points to. Keep it last when adding members.
class ExportPreflightSheetTest : public CutPointStoreTestBase
{
protected:
    void SetUp() override
    {
        CutPointStoreTestBase::SetUp();
        // The findings below use segment ids 0 and 1, and one test reads segments().at(1), so
        // these cuts must leave at least two segments.
        build({30, 60});
        VideoInfo info;
        info.codecName = QStringLiteral("h264");
        info.width = 1280;
        info.height = 720;
        info.frameRate = 29.97;
        info.pixFmt = QStringLiteral("yuv420p");
        player.info = info;
    }

    // Hands out raw pointers to fixture members and lambdas that capture this, so a sheet built
    // from it must not outlive the fixture.
    ExportPreflightEnvironment environment()
    {
        ExportPreflightEnvironment env;
        env.cutPointStore = store.get();
        env.video = &player;
        env.presetStore = &presets;
        env.configStore = &config;
        env.cancelPreflight = [this] { log << QStringLiteral("cancel"); };
        env.confirmPreflight = [this] { log << QStringLiteral("confirm"); };
        // Called when a choice in a segment's menu has been made. For segment 0 it logs "fixed 0",
        // adds 0 to the adjusted ids and refreshes the sheet, all before the click that caused it
        // returns.
        env.notePreflightSettingsChanged = [this](qint64 id) {
            log << QStringLiteral("fixed %1").arg(id);
            // As the workflow does: the segment counts as adjusted.
            pending.adjustedSegmentIds.insert(id);
            // sheet is still null while the first one is being constructed, so a call arriving
            // then would only record the id.
            if (sheet)
                sheet->setState(pending, false);
        };
        return env;
    }

    // Two blocking findings of segment 0, a warning of segment 1, an automatic one of the whole request.
    ExportPreflightRequest request()
    {
        ExportPreflightRequest r;
        // Tests address rows by this order: rows 0 and 1 belong to segment 0, row 2 to segment 1,
        // and row 3 to no segment. The markup in the first message would vanish from view if the
        // label read it as rich text.
        r.issues = {issue(ExportPreflightSeverity::blocking, 0, QStringLiteral("<i>upscale</i>"), QStringLiteral("fix it")),
                    issue(ExportPreflightSeverity::blocking, 0, QStringLiteral("fps")),
                    issue(ExportPreflightSeverity::warning, 1, QStringLiteral("estimate")),
                    issue(ExportPreflightSeverity::auto_, std::nullopt, QStringLiteral("audio"))};
        return r;
    }

    // Reads the badges from the rows themselves, top to bottom, so one comparison checks text,
    // number and order.
    QStringList badges() const
    {
        QStringList out;
        for (QWidget *row : sheet->issueRows())
            out << ExportPreflightSheet::badgeText(row);
        return out;
    }

    QTemporaryDir presetsFolder;
    // Needs presetsFolder to exist first, so it must stay declared after it.
    UserPresetStore presets{presetsFolder.filePath(QStringLiteral("presets.json"))};
    ConfigStore config;
    ExportPreflightRequest pending;
    // Callbacks append here as they run, so comparing the whole list proves order and also that
    // nothing ran twice.
    QStringList log;
    std::unique_ptr<ExportPreflightSheet> sheet;
};

} // namespace

TEST_F(ExportPreflightSheetTest, FixingTheBlockingSegmentLetsContinue)
{
    pending = request();
    sheet = std::make_unique<ExportPreflightSheet>(pending, environment());
    sheet->show();
    const QString blocking = L10n::text(K::blocking);
    EXPECT_EQ(badges(), (QStringList{blocking, blocking, L10n::text(K::warning), L10n::text(K::auto_)}));
    // The middle number is the blocking count, 2 here. The warning and the automatic finding give
    // 1 each.
    EXPECT_EQ(sheet->summaryLabel()->text(), L10n::text(K::subtitle, {1, 2, 1}));
    EXPECT_FALSE(sheet->adjustedLabel()->isVisible());
    EXPECT_EQ(sheet->footerStatusLabel()->text(), L10n::text(K::blockedMessage));
    EXPECT_FALSE(sheet->continueButton()->isEnabled());
    // Findings are plain text; only segment findings have a fix button.
    EXPECT_EQ(sheet->issueRows()[0]->findChild<QLabel *>(QStringLiteral("message"))->textFormat(), Qt::PlainText);
    EXPECT_TRUE(ExportPreflightSheet::fixButton(sheet->issueRows()[0]));
    EXPECT_FALSE(ExportPreflightSheet::fixButton(sheet->issueRows()[3]));

    // Choosing in segment 0's menu stores the choice and marks the segment adjusted.
    ExportPreflightSheet::fixButton(sheet->issueRows()[0])->click();
    ASSERT_TRUE(sheet->openMenu());
    // Row 0 belongs to segment 0, so the menu must be the one for that segment.
    EXPECT_EQ(sheet->menuSegmentId(), 0);
    sheet->openMenu()->rows().first()->click();
    EXPECT_EQ(log, QStringList{"fixed 0"});
    const QString adjusted = L10n::text(K::adjusted);
    EXPECT_EQ(badges(), (QStringList{adjusted, adjusted, L10n::text(K::warning), L10n::text(K::auto_)}));
    // One choice clears both blocking findings because both carry segment id 0, taking the middle
    // number from 2 to 0.
    EXPECT_EQ(sheet->summaryLabel()->text(), L10n::text(K::subtitle, {1, 0, 1}));
    EXPECT_TRUE(sheet->adjustedLabel()->isVisible());
    // The count is of findings, not segments: one segment was adjusted, but two rows changed.
    EXPECT_EQ(sheet->adjustedLabel()->text(), L10n::text(K::adjustedCount, {2}));
    EXPECT_EQ(sheet->footerStatusLabel()->text(), L10n::text(K::recheckNote));
    EXPECT_TRUE(sheet->continueButton()->isEnabled());
    // The findings made again while the sheet is open are on it, not only counted.
    QCoreApplication::processEvents();
    // visibleRegion() is empty for a widget that is hidden or wholly clipped, which a check on the
    // number of rows would miss.
    for (QWidget *row : sheet->issueRows())
        EXPECT_FALSE(row->visibleRegion().isEmpty()) << ExportPreflightSheet::badgeText(row).toStdString();

    // While the check runs again, Continue waits; Cancel does not.
    sheet->setState(pending, true);
    EXPECT_FALSE(sheet->continueButton()->isEnabled());
    // This Return must do nothing. It is proved by the last log comparison, which holds a single
    // "confirm" although Return is pressed twice.
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    EXPECT_TRUE(sheet->cancelButton()->isEnabled());
    sheet->setState(pending, false);
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(log, (QStringList{"fixed 0", "confirm", "cancel"}));
}

TEST_F(ExportPreflightSheetTest, BlockingWithoutSegmentAndEmptyFindings)
{
    struct Case {
        const char *name;
        QList<ExportPreflightIssue> issues;
        bool canContinue;
        QString status;
    };
    const QList<Case> cases = {
        {"nothing found", {}, true, QString()},
        {"warnings only",
         {issue(ExportPreflightSeverity::warning, 0, "w"), issue(ExportPreflightSeverity::auto_, std::nullopt, "a")},
         true, QString()},
        {"blocking the whole request", {issue(ExportPreflightSeverity::blocking, std::nullopt, "b")}, false,
         L10n::text(K::blockedMessage)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        pending = {};
        pending.issues = c.issues;
        // Segment 0 counts as adjusted in each case. A blocking finding without a segment has no
        // id to match, so it still holds Continue back.
        pending.adjustedSegmentIds = {0};
        sheet = std::make_unique<ExportPreflightSheet>(pending, environment());
        EXPECT_EQ(sheet->continueButton()->isEnabled(), c.canContinue);
        EXPECT_EQ(sheet->footerStatusLabel()->text(), c.status);
        EXPECT_EQ(sheet->issueRows().size(), c.issues.size());
    }
}

TEST_F(ExportPreflightSheetTest, OneMenuAtATimeAndTheOpenedRequestOutlivesThePending)
{
    pending = request();
    sheet = std::make_unique<ExportPreflightSheet>(pending, environment());
    sheet->show();
    ExportPreflightSheet::fixButton(sheet->issueRows()[0])->click();
    // A QPointer turns null if the popover is deleted, so the check below tells a closed menu from
    // a destroyed one before it is used.
    QPointer<SegmentExportMenuPopover> first = sheet->openMenu();
    // Row 2 has no fix text, yet it has a button: the segment id decides that, not the advice.
    ExportPreflightSheet::fixButton(sheet->issueRows()[2])->click();
    EXPECT_EQ(sheet->menuSegmentId(), 1);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isVisible());
    ASSERT_TRUE(sheet->openMenu());
    // The first popover is still alive here, so a different address really means a different menu.
    EXPECT_NE(sheet->openMenu(), first.data());

    // The custom entry opens the parameter sheet over this one.
    for (SegmentExportMenuRow *row : sheet->openMenu()->rows()) {
        // Found by its text, so the entry may move within the menu. The loop ends right after the
        // click and touches no further row.
        if (row->text() == L10n::text(L10nKeys::Segment::exportCustomMenu)) {
            row->click();
            break;
        }
    }
    ASSERT_TRUE(sheet->paramsSheet());
    sheet->paramsSheet()->confirm();
    EXPECT_EQ(log, QStringList{"fixed 1"});
    // The log only shows that the callback ran; this looks in the store for the settings
    // themselves.
    ASSERT_TRUE(store->segments().at(1).exportSettings.toOptional());

    // The workflow dropped its request: the sheet keeps showing what it opened with.
    sheet->setState(std::nullopt, false);
    EXPECT_EQ(sheet->issueRows().size(), 4);
}

// The title bar names the check in the interface language, made in it or
// switched to it while open, as the other export windows do, not just "Kadrel".
TEST_F(ExportPreflightSheetTest, TitleBarNamesTheCheckInEachLanguage)
{
    // The language store is shared by the whole process, so the selection is put back at the end
    // for the tests that follow.
    const LocalizationStore::Selection before = LocalizationStore::shared().selection();
    pending = request();
    sheet = std::make_unique<ExportPreflightSheet>(pending, environment());
    for (const QString &language : LanguagePackCatalog::builtInIDs()) {
        SCOPED_TRACE(language.toStdString());
        LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(language));
        // sendEvent() delivers at once, so the title can be checked on the next line without
        // running the event loop.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(sheet.get(), &change);
        EXPECT_EQ(sheet->windowTitle(), L10n::text(K::title));
        // Built with the language already set, this covers the title made in the constructor,
        // while the sheet above covers the change event.
        ExportPreflightSheet fresh(pending, environment());
        EXPECT_EQ(fresh.windowTitle(), L10n::text(K::title));
    }
    LocalizationStore::shared().setSelection(before);
}
