/*
 * Builds import preparations in memory with a chosen number of errors and warnings, and checks
 * what the review sheet makes of them. Findings are listed in their given order through a model. A
 * single error disables the import button, while warnings alone leave it usable. With no findings
 * a line saying the file is valid takes the list's place.
 */
#include "DesignSystem/Components/AppButton.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/SubtitleImport.h"
#include "Views/Subtitle/SubtitleImportReviewSheet.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListView>

#include <gtest/gtest.h>

namespace {

// Errors come first, then warnings, numbered through: 20000 warnings and 1 error make finding 0
// the error and findings 1 to 20000 the warnings.
SubtitleImportPreparation preparationWith(int warnings, int errors)
{
    SubtitleImportPreparation preparation;
    preparation.report.cueCount = warnings + errors;
    for (int i = 0; i < warnings + errors; ++i) {
        SubtitleImportIssue issue;
        issue.severity = i < errors ? SubtitleImportIssue::Severity::error : SubtitleImportIssue::Severity::warning;
        issue.message = QStringLiteral("finding %1").arg(i);
        preparation.report.issues.push_back(issue);
    }
    return preparation;
}

TEST(SubtitleImportReviewSheetTest, ThousandsOfFindingsAreListedWithoutAWidgetEach)
{
    // A file with a cue past the video's end in each of thousands of cues: the
    // sheet lists every finding, in order, without building a label for each
    // (which kept the interface busy for minutes).
    SubtitleImportReviewSheet sheet(preparationWith(20000, 1), false, [] {});
    const QStringList texts = sheet.findingTexts();
    ASSERT_EQ(texts.size(), 20001);
    EXPECT_EQ(texts.first(), QStringLiteral("finding 0"));
    EXPECT_EQ(texts.last(), QStringLiteral("finding 20000"));
    ASSERT_TRUE(sheet.findingsList());
    EXPECT_EQ(sheet.findingsList()->model()->rowCount(), 20001);
    EXPECT_EQ(sheet.findingsList()->model()->index(5, 0).data().toString(), QStringLiteral("finding 5"));
    // The limit is far below the number of findings, so one label per finding cannot slip through.
    EXPECT_LT(sheet.findChildren<QLabel *>().size(), 20);
    // One error outweighs any number of warnings.
    EXPECT_FALSE(sheet.importButton()->isEnabled());
    ASSERT_TRUE(sheet.fixErrorsLabel());

    sheet.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet.findingsList()->isVisible());
}

TEST(SubtitleImportReviewSheetTest, ACleanFileShowsTheValidLineAndImports)
{
    int imports = 0;
    SubtitleImportReviewSheet sheet(preparationWith(0, 0), false, [&] { ++imports; });
    EXPECT_EQ(sheet.findingTexts(), QStringList{L10n::text(L10nKeys::SubtitleImport::valid)});
    EXPECT_FALSE(sheet.findingsList());
    EXPECT_FALSE(sheet.fixErrorsLabel());
    // click() does nothing on a disabled button, so this is settled before the callback is
    // counted.
    ASSERT_TRUE(sheet.importButton()->isEnabled());
    sheet.importButton()->click();
    EXPECT_EQ(imports, 1);

    SubtitleImportReviewSheet warned(preparationWith(2, 0), false, [] {});
    EXPECT_EQ(warned.findingTexts(), (QStringList{QStringLiteral("finding 0"), QStringLiteral("finding 1")}));
    EXPECT_TRUE(warned.importButton()->isEnabled());
}

} // namespace
