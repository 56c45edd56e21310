#include "Localization/LanguagePackCatalog.h"
#include "Planning/ExportTestSources.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/AppTextField.h"
#include "DesignSystem/Components/CollapsibleSectionTitle.h"
#include "DesignSystem/Components/ElidedLabel.h"
#include "DesignSystem/Components/MultilineTextEditor.h"
#include "DesignSystem/Components/NumberInputField.h"
#include "DesignSystem/Components/NumericLineEdit.h"
#include "DesignSystem/Palette.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/ExportParams.h"
#include "Localization/LocalizationStore.h"
#include "Views/Export/ExportAdvancedCard.h"
#include "Views/Export/ExportHelpButton.h"
#include "Views/Export/ExportParamsSheet.h"
#include "Views/Export/ExportPictureCard.h"
#include "Views/Export/ExportPresetNameAlert.h"
#include "Views/Export/ExportQualityCard.h"
#include "Views/Export/ExportSegmented.h"
#include "Views/Export/ExportSettingRow.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QTest>

#include "support/WidgetReach.h"
#include "support/WidgetTexts.h"

#include <gtest/gtest.h>

using namespace ExportTestSources;

namespace {

void clickChoice(ExportSegmented *control, int index)
{
    QTest::mouseClick(control, Qt::LeftButton, {}, control->choiceRect(index).center().toPoint());
}

void typeAndCommit(NumberInputField *field, const QString &text)
{
    field->editor()->setFocus();
    field->editor()->selectAll();
    QTest::keyClicks(field->editor(), text);
    QTest::keyClick(field->editor(), Qt::Key_Return);
}

} // namespace

TEST(ExportParamsSheetTest, FieldChangeUpdatesSummaryAndCommandPreview)
{
    std::optional<SegmentExportSettings> handedBack;
    ExportParamsSheet::Callbacks callbacks;
    callbacks.onConfirm = [&](const SegmentExportSettings &settings) { handedBack = settings; };
    ExportParamsSheet sheet({video("h264", 1920, 1080, 30), std::nullopt, 10.0, ExportParamsSheet::Mode::segmentCustom},
                            callbacks);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // 900 × 760 at most, wholly on the screen (800 × 600 here).
    EXPECT_TRUE(sheet.screen()->availableGeometry().contains(sheet.frameGeometry()));
    EXPECT_LE(sheet.width(), 900);
    EXPECT_LE(sheet.height(), 760);
    sheet.advancedCard()->header()->click();
    ASSERT_TRUE(sheet.advancedCard()->body()->isVisible());
    const QString previewBefore = sheet.advancedCard()->commandPreview()->text();

    // Custom size, then a typed value out of range: the field clamps it.
    ExportPictureCard *picture = sheet.pictureCard();
    clickChoice(picture->sizeMode(), 1);
    ASSERT_TRUE(picture->customSizeRow()->isVisible());
    typeAndCommit(picture->sizeField(), "100");
    EXPECT_EQ(sheet.draft().draft().size, 360);
    EXPECT_TRUE(sheet.summaryLabel()->text().startsWith("640 × 360 · "));
    const QString preview = sheet.advancedCard()->commandPreview()->text();
    EXPECT_NE(preview, previewBefore);
    EXPECT_TRUE(preview.contains("scale=")) << preview.toStdString();

    // Bit-rate control updates the rate part and the estimate (8 Mbps × 10 s).
    clickChoice(sheet.qualityCard()->controlControl(), 1);
    EXPECT_TRUE(sheet.summaryLabel()->text().contains("8 Mbps"));
    EXPECT_TRUE(sheet.estimateLabel()->text().contains("10"));
    EXPECT_TRUE(sheet.qualityCard()->bitrateRow()->isVisible());
    EXPECT_FALSE(sheet.qualityCard()->qualityRow()->isVisible());

    // Extra arguments reach the preview as they are typed, and the settings only on confirming.
    MultilineTextEditor *extra = sheet.advancedCard()->extraField()->multilineEditor();
    extra->setFocus();
    QTest::keyClicks(extra, "-metadata title='My clip'");
    EXPECT_TRUE(sheet.advancedCard()->commandPreview()->text().contains("-metadata \"title=My clip\""));
    EXPECT_FALSE(handedBack);
    sheet.primaryButton()->click();
    ASSERT_TRUE(handedBack);
    EXPECT_EQ(handedBack->extraParams, (QStringList{"-metadata", "title=My clip"}));
    EXPECT_EQ(handedBack->size, 360);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST(ExportParamsSheetTest, NameAlertRefusesABlankName)
{
    std::optional<QString> savedName;
    ExportParamsSheet::Callbacks callbacks;
    callbacks.onSaveAsPreset = [&](const QString &name, const SegmentExportSettings &) { savedName = name; };
    ExportParamsSheet sheet({std::nullopt, std::nullopt, std::nullopt, ExportParamsSheet::Mode::createPreset},
                            callbacks);
    sheet.show();
    EXPECT_FALSE(sheet.secondaryButton()->isVisible());
    sheet.primaryButton()->click();
    ExportPresetNameAlert *alert = sheet.nameAlert();
    ASSERT_TRUE(alert);
    alert->nameField()->setText("   ");
    alert->saveButton()->click();
    EXPECT_FALSE(savedName);
    EXPECT_TRUE(alert->isVisible());
    alert->nameField()->setText("  Web 720  ");
    alert->saveButton()->click();
    EXPECT_EQ(savedName, QString("Web 720"));
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

// A label longer than the fixed label column (a long translation, a wide
// system font) ends in an ellipsis before the "?" button instead of being cut
// mid-letter under it; the whole text stays in its tooltip.
TEST(ExportParamsSheetTest, RowLabelsTooLongForTheirColumnAreShortenedBeforeTheHelpButton)
{
    const L10nKey longTitle(QStringLiteral("Rate control of the encoder, spelled out at length"));
    struct Case {
        std::optional<ExportParamsHelpTopic> help;
    } cases[] = {{ExportParamsHelpTopic::control}, {std::nullopt}};
    for (const Case &c : cases) {
        QWidget window;
        auto *row = new ExportSettingRow(longTitle, c.help, new QLabel(QStringLiteral("content")), &window);
        row->setGeometry(0, 0, 500, 30);
        window.resize(500, 30);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(row->labelText(), longTitle.rawValue());
        const QLabel *label = nullptr;
        for (QLabel *l : row->findChildren<QLabel *>()) {
            if (l->toolTip() == longTitle.rawValue())
                label = l;
        }
        ASSERT_TRUE(label) << "the whole title is the label's tooltip";
        EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
        if (row->helpButton()) {
            const int labelRight = label->mapTo(row, QPoint(label->width(), 0)).x();
            EXPECT_LE(labelRight, row->helpButton()->mapTo(row, QPoint(0, 0)).x());
        }
    }
}

// Every one-line text of the open sheet fits the label that shows it, in each
// language: none is cut off mid-letter (shortened ones end in an ellipsis).
TEST(ExportParamsSheetTest, NoOneLineTextOfTheOpenSheetIsCutOff)
{
    const LocalizationStore::Selection before = LocalizationStore::shared().selection();
    for (const QString &language : LanguagePackCatalog::builtInIDs()) {
        SCOPED_TRACE(language.toStdString());
        LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(language));
        ExportParamsSheet sheet(
            {video("h264", 1920, 1080, 30), std::nullopt, 10.0, ExportParamsSheet::Mode::segmentCustom}, {});
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        sheet.advancedCard()->header()->click();
        ASSERT_TRUE(sheet.advancedCard()->body()->isVisible());
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet.windowTitle(), L10n::text(L10nKeys::ExportParams::title));
        const QStringList cut = cutOffOneLineLabels(&sheet);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
    }
    LocalizationStore::shared().setSelection(before);
}

// The advanced card's two free-form rows (extra arguments, command preview)
// keep their labels whole in the label column, their fields starting where
// every other row's control starts; and a press anywhere on the header (its
// padding, the summary) folds and unfolds the card, as its title does.
TEST(ExportParamsSheetTest, TheAdvancedCardLinesItsRowsUpAndItsWholeHeaderToggles)
{
    const LocalizationStore::Selection before = LocalizationStore::shared().selection();
    for (const QString &language : LanguagePackCatalog::builtInIDs()) {
        SCOPED_TRACE(language.toStdString());
        LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(language));
        ExportParamsSheet sheet(
            {video("h264", 1920, 1080, 30), std::nullopt, 10.0, ExportParamsSheet::Mode::segmentCustom}, {});
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        ExportAdvancedCard *card = sheet.advancedCard();
        ASSERT_FALSE(card->body()->isVisible());

        // The header's summary and its right padding open and close the card.
        QWidget *header = card->headerArea();
        const QPoint summary = card->summaryLabel()->mapTo(header, card->summaryLabel()->rect().center());
        QTest::mouseClick(header->childAt(summary) ? header->childAt(summary) : header, Qt::LeftButton, {},
                          header->childAt(summary) ? header->childAt(summary)->mapFrom(header, summary) : summary);
        ASSERT_TRUE(card->body()->isVisible()) << "a click on the summary opens the card";
        QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(header->width() - 4, header->height() / 2));
        EXPECT_FALSE(card->body()->isVisible()) << "a click at the header's end closes it";
        card->header()->click();
        ASSERT_TRUE(card->body()->isVisible());
        QCoreApplication::processEvents();

        const auto left = [card](const QWidget *w) { return w->mapTo(card, QPoint()).x(); };
        ExportSettingRow *reference = card->settingRows().first();
        const int labelLeft = left(reference->label());
        const int controlLeft = left(reference->content());
        for (QLabel *label : {card->extraLabel(), card->previewLabel()}) {
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_EQ(left(label), labelLeft);
            EXPECT_EQ(label->width(), reference->label()->parentWidget()->width()) << "the label column's width";
        }
        for (QLabel *label : {card->extraLabel(), card->previewLabel()}) {
            SCOPED_TRACE(label->text().toStdString());
            // Wrapped onto as many lines as it needs, no word wider than the column.
            EXPECT_LE(label->heightForWidth(label->width()), label->height());
            for (const QString &word : label->text().split(QLatin1Char(' ')))
                EXPECT_LE(label->fontMetrics().horizontalAdvance(word), label->width()) << word.toStdString();
        }
        // No row label of the sheet is shortened: the label column is as wide as its language needs.
        const QStringList shortened = WidgetReach::cutTexts(&sheet).filter(QStringLiteral("ElidedLabel"));
        EXPECT_TRUE(shortened.isEmpty()) << shortened.join(QStringLiteral("\n")).toStdString();
        EXPECT_EQ(left(card->extraField()), controlLeft);
        EXPECT_EQ(left(card->commandPreview()->parentWidget()), controlLeft);
        for (ExportSettingRow *row : card->settingRows()) {
            if (row->isVisible()) {
                EXPECT_EQ(left(row->content()), controlLeft) << row->labelText().toStdString();
            }
        }
    }
    LocalizationStore::shared().setSelection(before);
}

// Renders the sheet to PNG for a person to look at. Runs only when
// KADREL_SCREENSHOT_DIR names a folder.
TEST(ExportParamsSheetScreenshot, OpenSheetWithHardwareAndAdvanced)
{
    const QString dir = qEnvironmentVariable("KADREL_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "KADREL_SCREENSHOT_DIR not set";
    VideoInfo src = video("hevc", 3840, 2160, 29.97, "yuv420p10le");
    src.audioCodecName = "aac";
    src.audioBitrateKbps = 128;
    ExportParamsSheet sheet({src, std::nullopt, 12.0, ExportParamsSheet::Mode::segmentCustom}, {});
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    sheet.grab().save(dir + "/export-sheet.png");
    clickChoice(sheet.qualityCard()->encodingControl(), 1);
    sheet.advancedCard()->header()->click();
    QApplication::processEvents();
    sheet.grab().save(dir + "/export-sheet-hardware.png");
    // The lower half of the column.
    auto *scroll = sheet.findChild<QScrollArea *>();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    sheet.grab().save(dir + "/export-sheet-advanced.png");

    // The dark appearance, as the app draws it.
    const ColorAppearance previous = Palette::currentScheme();
    Palette::setCurrentScheme(ColorAppearance::dark);
    ExportParamsSheet dark({src, std::nullopt, 12.0, ExportParamsSheet::Mode::editPreset}, {});
    dark.show();
    QApplication::processEvents();
    dark.grab().save(dir + "/export-sheet-dark.png");
    Palette::setCurrentScheme(previous);
}
