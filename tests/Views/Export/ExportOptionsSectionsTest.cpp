/*
 * Tests the two option sections of the export dialog on their own, without the dialog around them.
 * Each test hands a section its state through setInputs, clicks its real controls and reads the
 * result from labels, enabled states and signal spies. The sections report choices by signal, so
 * the tests play the owner that would normally answer with new inputs. One test walks through the
 * built-in languages and restores the shared selection at its end.
 */
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/ElidedLabel.h"
#include "DesignSystem/Components/WrappingTextBlock.h"
#include "Localization/LanguagePackCatalog.h"
#include "Localization/LocalizationStore.h"
#include "Views/Export/ExportOptionsArchiveSection.h"
#include "Views/Export/ExportOptionsDirectorySection.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QSignalSpy>

TEST(ExportOptionsDirectorySection, PathFollowsTheVideoFolderChoiceAtOnce)
{
    ExportOptionsDirectorySection section;
    section.resize(380, 200);
    section.show();
    section.setInputs({QStringLiteral("/home/me/Movies"), QStringLiteral("holiday"), true, true, true});
    EXPECT_EQ(section.pathLabel()->text(), QStringLiteral("/home/me/Movies/holiday"));
    // The arrow names only the last folder of the path above it.
    EXPECT_EQ(section.arrowLabel()->fullText(), QStringLiteral("\u2192 holiday/"));
    EXPECT_FALSE(section.resetButton()->isEnabled());
    EXPECT_FALSE(section.notWritableBanner()->isVisible());

    // Attached after setInputs, so the spy counts the click alone.
    QSignalSpy toggled(&section, &ExportOptionsDirectorySection::appendVideoNameChanged);
    section.appendVideoNameBox()->click();
    // Has to stop the test on failure, because at(0) below needs a recorded signal.
    ASSERT_EQ(toggled.size(), 1);
    EXPECT_FALSE(toggled.at(0).at(0).toBool());
    // No setInputs follows the click: the section works out the new path itself, without waiting
    // for its owner. The box started ticked, so the click drops "holiday" from the path.
    EXPECT_EQ(section.pathLabel()->text(), QStringLiteral("/home/me/Movies"));
    EXPECT_EQ(section.arrowLabel()->fullText(), QStringLiteral("\u2192 Movies/"));

    // An empty base name leaves the path alone whatever the box says.
    section.setInputs({QStringLiteral("/home/me/Movies"), QString(), true, false, true});
    EXPECT_EQ(section.pathLabel()->text(), QStringLiteral("/home/me/Movies"));
    EXPECT_TRUE(section.resetButton()->isEnabled());
}

// The folder name stays readable beside a checkbox label of any language: in
// every pack, at the dialog's column width, it is shown whole and never under
// the label.
TEST(ExportOptionsDirectorySection, FolderNameShowsWholeBesideOrBelowTheCheckbox)
{
    const auto before = LocalizationStore::shared().selection();
    for (const QString &language : LanguagePackCatalog::builtInIDs()) {
        SCOPED_TRACE(language.toStdString());
        LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(language));
        // Built after the language is selected and anew for each pack, so no text or layout
        // carries over from the previous one.
        ExportOptionsDirectorySection section;
        section.resize(380, 200);
        section.show();
        section.setInputs({QStringLiteral("/home/me/Movies"), QStringLiteral("holiday-2024"), true, true, true});
        // Lets pending layout work finish before positions and widths are read.
        QApplication::processEvents();
        const ElidedLabel *arrow = section.arrowLabel();
        ASSERT_TRUE(arrow->isVisible());
        // text() may be a shortened form of fullText(); equal strings mean that nothing was
        // elided.
        EXPECT_EQ(arrow->text(), arrow->fullText());
        const QCheckBox *box = section.appendVideoNameBox();
        EXPECT_FALSE(box->geometry().intersects(arrow->geometry()));
        EXPECT_LE(box->geometry().right(), section.width());
        const QRect textRect = arrow->contentsRect();
        // Measures the drawn width as well, since equal strings alone do not prove that the label
        // has room for them.
        EXPECT_GE(textRect.width(), arrow->fontMetrics().horizontalAdvance(arrow->fullText()));
    }
    LocalizationStore::shared().setSelection(before);
}

TEST(ExportOptionsDirectorySection, NotWritableBannerOffersTheSameChooser)
{
    ExportOptionsDirectorySection section;
    section.show();
    section.setInputs({QStringLiteral("/nowhere"), QStringLiteral("clip"), false, false, true});
    EXPECT_TRUE(section.notWritableBanner()->isVisible());
    QSignalSpy choose(&section, &ExportOptionsDirectorySection::chooseRequested);
    QSignalSpy reset(&section, &ExportOptionsDirectorySection::resetRequested);
    section.bannerButton()->click();
    section.changeButton()->click();
    section.resetButton()->click();
    // The banner's button and the Change button each ask for the chooser once, through the same
    // signal.
    EXPECT_EQ(choose.size(), 2);
    EXPECT_EQ(reset.size(), 1);
}

TEST(ExportOptionsArchiveSection, ChipsOverflowAndUnavailableRowsDim)
{
    ExportOptionsArchiveSection section;
    section.show();
    struct Case {
        QStringList letters;
        QStringList chips;
    };
    // At most three letters get a chip of their own, and the rest become one count: five letters
    // give A, B, C and 5 - 3 = "+2". The same section takes the cases in turn, so a shorter list
    // must also remove the chips of the longer one before it.
    const QList<Case> cases = {
        {{"A", "B", "C", "D", "E"}, {"A", "B", "C", "+2"}},
        {{"A", "B", "C"}, {"A", "B", "C"}},
        {{}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.letters.join(',').toStdString());
        ExportOptionsArchiveSection::Inputs in;
        in.hasGroupedSegments = !c.letters.isEmpty();
        in.groupLetters = c.letters;
        in.isSpecAvailable = true;
        in.specFolderNames = {QStringLiteral("1080p")};
        section.setInputs(in);
        EXPECT_EQ(ExportOptionsArchiveSection::chipTexts(section.groupChips()), c.chips);
        EXPECT_EQ(ExportOptionsArchiveSection::chipTexts(section.specChips()), QStringList{"1080p"});
    }

    // No grouped segments and no spec filing: both boxes disabled (showing their
    // values), chips dimmed, hints shown.
    ExportOptionsArchiveSection::Inputs in;
    in.organizeBySpec = true;
    in.specFolderNames = {QStringLiteral("a"), QStringLiteral("b")};
    section.setInputs(in);
    EXPECT_FALSE(section.groupBox()->isEnabled());
    EXPECT_FALSE(section.specBox()->isEnabled());
    // The tick keeps showing the stored choice while the box cannot be changed.
    EXPECT_TRUE(section.specBox()->isChecked());
    EXPECT_TRUE(section.groupHint()->isVisible());
    EXPECT_TRUE(section.specHint()->isVisible());
    // The cast is unchecked, so this works only for widgets that carry an opacity effect.
    const auto opacity = [](QWidget *w) { return static_cast<QGraphicsOpacityEffect *>(w->graphicsEffect())->opacity(); };
    EXPECT_DOUBLE_EQ(opacity(section.specChips()), 0.4);
    EXPECT_DOUBLE_EQ(opacity(section.groupChips()), 0.4);
    EXPECT_GE(section.groupBox()->parentWidget()->minimumHeight(), 26);
}

TEST(ExportOptionsArchiveSection, BoxesReportTheirChoice)
{
    ExportOptionsArchiveSection section;
    section.show();
    ExportOptionsArchiveSection::Inputs in;
    in.hasGroupedSegments = true;
    in.groupLetters = {QStringLiteral("A")};
    in.isSpecAvailable = true;
    // Both choices are left at their defaults, which are off, so one click on each box must report
    // true.
    section.setInputs(in);
    QSignalSpy group(&section, &ExportOptionsArchiveSection::organizeByGroupChanged);
    QSignalSpy spec(&section, &ExportOptionsArchiveSection::organizeBySpecChanged);
    section.groupBox()->click();
    section.specBox()->click();
    ASSERT_EQ(group.size(), 1);
    ASSERT_EQ(spec.size(), 1);
    EXPECT_TRUE(group.at(0).at(0).toBool());
    EXPECT_TRUE(spec.at(0).at(0).toBool());
}
