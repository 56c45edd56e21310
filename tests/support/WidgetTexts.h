#pragma once

#include "DesignSystem/Components/AppTextField.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStringList>
#include <QWidget>

#include <algorithm>

// Every text a widget tree shows or announces (labels, button titles, field
// placeholders, tooltips, accessible names) of the widgets that would be on
// screen with the root, sorted. Two trees built for the same state in the same
// language give the same list, so a view that was switched to a language can
// be compared with one made fresh in it.
inline QStringList widgetTexts(const QWidget *root)
{
    QStringList texts;
    const auto add = [&texts](const QString &text) {
        if (!text.isEmpty())
            texts.append(text);
    };
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(root))
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            add(label->text());
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            add(button->text());
        if (const auto *field = qobject_cast<const AppTextField *>(widget))
            add(field->placeholder());
        add(widget->toolTip());
        add(widget->accessibleName());
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

// The one-line labels of the tree shown with `root` whose text is wider than
// the room they have (a pixel of rounding allowed), as "text (needs N, has M)".
// Wrapping, rich and multi-line labels are left out: they are not cut.
inline QStringList cutOffOneLineLabels(const QWidget *root)
{
    QStringList cut;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(root) || label->wordWrap() || label->text().isEmpty()
            || label->textFormat() == Qt::RichText || label->text().contains(QLatin1Char('\n')))
            continue;
        const int needs = label->fontMetrics().horizontalAdvance(label->text());
        const int has = label->contentsRect().width();
        if (needs > has + 1)
            cut.append(QStringLiteral("%1 (needs %2, has %3)").arg(label->text()).arg(needs).arg(has));
    }
    return cut;
}

// The one-line fields of the tree shown with `root` whose placeholder is wider
// than the room the field gives its text, so that the field shows it cut off
// with an ellipsis: "placeholder (needs N, has M)". The room is what the line
// edit paints its text into: its contents rectangle less the text margins and
// the two pixels it keeps on either side; a fraction of a pixel too wide is
// already cut.
inline QStringList cutOffPlaceholders(const QWidget *root)
{
    QStringList cut;
    for (const QLineEdit *field : root->findChildren<QLineEdit *>()) {
        if (!field->isVisibleTo(root) || field->placeholderText().isEmpty())
            continue;
        QStyleOptionFrame option;
        option.initFrom(field);
        option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
        const QMargins margins = field->textMargins();
        const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
        const int has = contents.width() - margins.left() - margins.right() - 2 * 2;
        const qreal needs = QFontMetricsF(field->font()).horizontalAdvance(field->placeholderText());
        // The line edit elides the placeholder to the room it has, as here.
        if (field->fontMetrics().elidedText(field->placeholderText(), Qt::ElideRight, has) != field->placeholderText())
            cut.append(QStringLiteral("%1 (needs %2, has %3)").arg(field->placeholderText()).arg(needs).arg(has));
    }
    return cut;
}
