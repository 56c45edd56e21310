// The subtitle format guide: its example document reads back through the
// importer in every built-in language, the copy buttons put exactly the shown
// texts on the clipboard, and only the example can be selected.
#include "DesignSystem/Components/AppButton.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/FormatGuide.h"
#include "Localization/L10nKeys/ManualRecognition.h"
#include "Localization/LanguagePackCatalog.h"
#include "Localization/LocalizationStore.h"
#include "Services/Subtitle/SubtitleImporter.h"
#include "Services/Subtitle/SubtitleImportValidator.h"
#include "Views/Subtitle/SubtitleFormatGuide.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The tests switch the shared language. GoogleTest builds a new fixture object for each test, so
// the selection is read before the test body changes it, and TearDown restores it even after a
// fatal failure.
class SubtitleFormatGuideTest : public ::testing::Test
{
protected:
    void TearDown() override { LocalizationStore::shared().setSelection(before); }

    LocalizationStore::Selection before = LocalizationStore::shared().selection();
};

TEST_F(SubtitleFormatGuideTest, TheExampleIsADocumentTheImporterAcceptsInEveryLanguage)
{
    // With an empty list the loop would check nothing and the test would still pass.
    ASSERT_FALSE(LanguagePackCatalog::builtInIDs().isEmpty());
    for (const QString &id : LanguagePackCatalog::builtInIDs()) {
        SCOPED_TRACE(id.toStdString());
        LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(id));
        const QString example = SubtitleFormatGuide::exampleJSON();
        const QStringList lines = example.split(QLatin1Char('\n'));
        // A closing line break would add an empty thirtieth entry to the split, so this count and
        // the next check belong together.
        EXPECT_EQ(lines.size(), 29);
        EXPECT_FALSE(example.endsWith(QLatin1Char('\n')));
        // value() returns an empty string when the line is missing, so a short example fails the
        // comparison instead of reading out of range.
        EXPECT_EQ(lines.value(1), QStringLiteral("  \"schema\": \"kadrel.subtitle/1\","));

        SubtitleImportSource source;
        try {
            source = SubtitleImporter::readCanonicalJSON(example);
        } catch (const std::exception &error) {
            // The importer refuses by throwing. FAIL leaves the test at once, so the languages
            // after this one are not tried; the trace names the one that failed.
            FAIL() << "the importer refused the example: " << error.what();
        }
        ASSERT_EQ(source.document.cues.size(), 1u);
        // The cue text comes from the language pack, so quotes or backslashes in a translation
        // must be escaped in the JSON to come back unchanged.
        EXPECT_EQ(source.document.cues[0].text, L10n::text(L10nKeys::FormatGuide::exampleText));
        EXPECT_EQ(source.document.cues[0].startMs, 1240);
        EXPECT_EQ(source.document.cues[0].endMs, 3860);
        EXPECT_EQ(source.document.source.displayName.value_or(QString()), L10n::text(L10nKeys::ManualRecognition::title));
        const SubtitleImportPreparation prepared =
            SubtitleImportValidator::validate(source, QStringLiteral("/videos/demo.mp4"), 183420);
        // Being readable is not enough: the validator can still report errors that block an
        // import.
        EXPECT_TRUE(prepared.report.canImport());
    }
}

TEST_F(SubtitleFormatGuideTest, CopyButtonsPutTheShownTextsOnTheClipboard)
{
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    SubtitleFormatGuide guide;
    guide.resize(520, 600);
    guide.show();
    QClipboard *clipboard = QApplication::clipboard();

    // The example starts folded; copying works all the same.
    EXPECT_FALSE(guide.isShowingExample());
    EXPECT_FALSE(guide.exampleBox()->isVisible());
    // The clipboard is shared, so other text goes in first; otherwise an example left from before
    // could pass for a fresh copy.
    clipboard->setText(QStringLiteral("something else"));
    QTest::mouseClick(guide.copyExampleButton(), Qt::LeftButton);
    // Kept so that the label can be compared with what was really copied once the example is
    // unfolded.
    const QString copied = clipboard->text();
    EXPECT_EQ(copied, SubtitleFormatGuide::exampleJSON());

    QTest::mouseClick(guide.exampleToggle(), Qt::LeftButton);
    ASSERT_TRUE(guide.exampleBox()->isVisible());
    EXPECT_EQ(guide.exampleLabel()->text(), copied) << "what is copied is what is shown";

    QTest::mouseClick(guide.copyGuideButton(), Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), L10n::text(L10nKeys::FormatGuide::guideText));

    // Only the example's text can be selected.
    for (QLabel *label : guide.findChildren<QLabel *>()) {
        const bool selectable = label->textInteractionFlags() & Qt::TextSelectableByMouse;
        // Works both ways: the example must be selectable and each other label must not be.
        EXPECT_EQ(selectable, label == guide.exampleLabel()) << label->text().toStdString();
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    const QList<QStringList> table = guide.tableTexts();
    ASSERT_EQ(table.size(), 8);
    EXPECT_EQ(table[4][0], QStringLiteral("cues[].startMs / endMs"));
}

} // namespace
