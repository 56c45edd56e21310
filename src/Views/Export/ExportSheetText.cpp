/*
 * Makes the sheet's plain-text labels and measures the column they line up in. The width is
 * computed afresh on each call from the current translations and fonts, so a widget that stored it
 * as a fixed width keeps the old value until it asks again.
 */
#include "Views/Export/ExportSheetText.h"

#include "DesignSystem/Foreground.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/ExportParams.h"

#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>

#include <algorithm>

namespace ExportSheetText {

int labelColumn()
{
    namespace K = L10nKeys::ExportParams;
    constexpr int helpRoom = 14 + 3; // the "?" button and its gap
    constexpr int widest = 300;       // a third of the sheet
    struct Row {
        const L10nKey &title;
        bool help;
    };
    // Only titles listed here are measured, so a new row belongs in this table, with `help` true
    // if it has the "?" button.
    const Row rows[] = {
        {K::format, false}, {K::codec, true},     {K::size, false},      {K::fps, false},
        {K::encoding, false}, {K::engine, true},  {K::proresProfile, true}, {K::control, true},
        {K::crf, true},       {K::bitrate, true}, {K::speed, true},      {K::downgrade, true},
        {K::audio, false},    {K::encoder, false}, {K::profile, true},   {K::keyframe, false},
        {K::faststart, false}, {K::metadata, false},
    };
    const QFontMetrics rowFont(Typography::system(12.5));
    // A little room over the text's advance, as a one-line label asks.
    int needed = kLabelColumn;
    // A title 90 wide needs 90 + 2 + 17 = 109 with the button and 92 without; one that needs less
    // than 78 leaves the least width in place.
    for (const Row &row : rows)
        needed = std::max(needed, rowFont.horizontalAdvance(L10n::text(row.title)) + 2 + (row.help ? helpRoom : 0));
    // The labels that wrap beside taller fields need their longest word.
    for (const L10nKey *wrapped : {&K::extraTitle, &K::actualArgs}) {
        for (const QString &word : L10n::text(*wrapped).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            needed = std::max(needed, rowFont.horizontalAdvance(word) + 2);
    }
    // The scene caption has its own font, so it is measured apart from the rows.
    needed = std::max(needed, QFontMetrics(Typography::label()).horizontalAdvance(L10n::text(K::sceneTitle)) + 2);
    // The cap is applied last and wins over every need above: 340 becomes 300.
    return std::min(needed, widest);
}

// The fixed plain-text format shows markup characters as they are; QLabel's default would guess
// whether a text is rich.
QLabel *label(const QFont &font, QWidget *parent, bool wraps)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setWordWrap(wraps);
    return l;
}

void setColor(QLabel *label, const QColor &color)
{
    if (label->palette().color(QPalette::WindowText) != color)
        Foreground::set(label, color);
}

void setText(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

} // namespace ExportSheetText
