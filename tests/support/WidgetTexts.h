#pragma once

#include "DesignSystem/Components/AppTextField.h"

#include <QAbstractButton>
#include <QLabel>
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
