/*
 * Goes through the rows of the format table and gives each a new export sheet, where the button at
 * the row's index must carry the row's texts and report the row's format when clicked.
 */
#include "Services/Subtitle/SubtitleFormatTable.h"
#include "Views/Subtitle/SubtitleExportSheet.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>

#include <optional>

namespace {

// Collects the non-empty label texts in the order findChildren returns them, so callers compare
// the order too.
QStringList labelTexts(const QWidget *widget)
{
    QStringList texts;
    for (const QLabel *label : widget->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts.append(label->text());
    return texts;
}

// The sheet offers every format of the table, in its order, each with its
// name, extension and explanation, and a click chooses that format.
TEST(SubtitleExportSheetTest, OffersEveryFormatOfTheTableAndChoosesTheOneClicked)
{
    const auto rows = SubtitleFormatTable::rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SubtitleFormatTable::Row &row = rows[i];
        SCOPED_TRACE(row.extension);
        // Empty until the callback runs; an empty optional equals no format, so a click that
        // reports nothing fails too.
        std::optional<SubtitleExportFormat> chosen;
        // A new sheet per row, because the click closes it as accepted.
        SubtitleExportSheet sheet([&chosen](SubtitleExportFormat format) { chosen = format; });
        ASSERT_EQ(std::size_t(sheet.formatButtons().size()), rows.size());
        QAbstractButton *button = sheet.formatButtons().at(qsizetype(i));
        const QString name = SubtitleFormatTable::name(row.format);
        const QString explanation = SubtitleFormatTable::explanation(row.format);
        EXPECT_FALSE(name.isEmpty());
        EXPECT_FALSE(explanation.isEmpty());
        EXPECT_EQ(button->accessibleName(), name);
        EXPECT_EQ(labelTexts(button),
                  (QStringList{name, QLatin1Char('.') + QString::fromLatin1(row.extension), explanation}));
        button->click();
        EXPECT_EQ(chosen, row.format);
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    }
}

} // namespace
