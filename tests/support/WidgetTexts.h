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
