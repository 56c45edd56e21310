#pragma once

#include "DesignSystem/Components/ElidedLabel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextLayout>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <cmath>

// Whether a user can see and reach what a window shows: a widget is reachable
// when every widget holding it contains it whole, up to its window, except
// that past the edge of a scroll area's viewport it is reached by scrolling,
// in a direction the area scrolls. And whether a text is shown whole: not
// shortened with an ellipsis, not wider or taller than its room.
namespace WidgetReach {

inline QRect inWindow(const QWidget *widget)
{
    return {widget->mapTo(widget->window(), QPoint()), widget->size()};
}

inline QString describe(const QWidget *widget)
{
    const QRect r = inWindow(widget);
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        text = label->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        text = button->text().isEmpty() ? button->accessibleName() : button->text();
    else if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        text = line->placeholderText();
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += QLatin1Char('#') + widget->objectName();
    return QStringLiteral("%1 \"%2\" at %3,%4 %5×%6")
        .arg(name, text.left(60))
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

// Empty when `widget` is reachable; else which holder cuts it off.
inline QString unreachable(const QWidget *widget)
{
    QRect placed = inWindow(widget);
    for (const QWidget *holder = widget->parentWidget(); holder; holder = holder->parentWidget()) {
        const QRect room = inWindow(holder);
        bool scrollsX = false;
        bool scrollsY = false;
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(holder->parentWidget());
            area && area->viewport() == holder) {
            // Content past the viewport's edge scrolls into view where the area lets it.
            scrollsX = area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
            scrollsY = area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
        }
        const bool outsideX = placed.left() < room.left() || placed.right() > room.right();
        const bool outsideY = placed.top() < room.top() || placed.bottom() > room.bottom();
        if ((!scrollsX && outsideX) || (!scrollsY && outsideY))
            return QStringLiteral("%1 outside %2").arg(describe(widget), describe(holder));
        // Scrolled into view, it shows inside the viewport: measure on from there.
        const auto clamp = [](int &low, int &high, int roomLow, int roomHigh) {
            low = std::max(low, roomLow);
            high = std::min(high, roomHigh);
            if (low > high) {
                low = roomLow;
                high = roomHigh;
            }
        };
        int left = placed.left(), right = placed.right(), top = placed.top(), bottom = placed.bottom();
        if (scrollsX)
            clamp(left, right, room.left(), room.right());
        if (scrollsY)
            clamp(top, bottom, room.top(), room.bottom());
        placed = QRect(QPoint(left, top), QPoint(right, bottom));
        if (holder->isWindow())
            break;
    }
    return {};
}

// The part of `widget` its window shows: what every widget holding it leaves
// of it (in window coordinates).
inline QRect shownInWindow(const QWidget *widget)
{
    QRect shown = inWindow(widget);
    for (const QWidget *holder = widget->parentWidget(); holder && !shown.isEmpty();
         holder = holder->isWindow() ? nullptr : holder->parentWidget())
        shown &= inWindow(holder);
    return shown;
}

// The controls a user acts on.
inline bool isControl(const QWidget *widget)
{
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QLineEdit *>(widget)
        || qobject_cast<const QAbstractSlider *>(widget) || qobject_cast<const QComboBox *>(widget)
        || qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget);
}

// The shown controls under `root` that a user cannot reach (a scroll bar of
// a scroll area is part of the area, and is left out).
inline QStringList unreachableControls(const QWidget *root)
{
    QStringList out;
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(root) || !isControl(widget) || qobject_cast<const QScrollBar *>(widget))
            continue;
        const QString why = unreachable(widget);
        if (!why.isEmpty())
            out.append(why);
    }
    return out;
}

// The shown texts under `root` that are not shown whole (a combo box's choice
// among them), and the texts a user cannot reach.
inline QStringList cutTexts(const QWidget *root)
{
    QStringList out;
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(root))
            continue;
        QString cut;
        if (const auto *elided = qobject_cast<const ElidedLabel *>(widget)) {
            if (!elided->fullText().isEmpty() && elided->text() != elided->fullText())
                cut = QStringLiteral("shortened");
        } else if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            if (label->text().isEmpty() || !label->pixmap().isNull())
                continue;
            const QRect room = label->contentsRect();
            if (label->wordWrap()) {
                if (label->heightForWidth(label->width()) > label->height() + 1)
                    cut = QStringLiteral("needs %1 high, has %2").arg(label->heightForWidth(label->width())).arg(label->height());
                // A line the label cannot break (a word longer than the line) is cut too.
                QTextLayout layout(label->text(), label->font());
                QTextOption option;
                option.setWrapMode(QTextOption::WordWrap);
                layout.setTextOption(option);
                layout.beginLayout();
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                    line.setLineWidth(room.width());
                    if (line.naturalTextWidth() > room.width() + 1)
                        cut = QStringLiteral("a line needs %1 wide, has %2").arg(line.naturalTextWidth()).arg(room.width());
                }
                layout.endLayout();
            } else if (label->textFormat() != Qt::RichText) {
                int needs = 0;
                for (const QString &line : label->text().split(QLatin1Char('\n')))
                    needs = std::max(needs, label->fontMetrics().horizontalAdvance(line));
                if (needs > room.width() + 1)
                    cut = QStringLiteral("needs %1 wide, has %2").arg(needs).arg(room.width());
            }
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
            // Narrower than it asks for, or than its title alone in its font
            // (a button that paints its own title may ask for less than it needs).
            const int title = button->text().isEmpty()
                ? 0
                : int(std::ceil(QFontMetricsF(button->font()).horizontalAdvance(button->text())));
            if (!button->text().isEmpty() && button->width() + 1 < button->sizeHint().width())
                cut = QStringLiteral("needs %1 wide, has %2").arg(button->sizeHint().width()).arg(button->width());
            else if (title > button->width())
                cut = QStringLiteral("its title needs %1 wide, has %2").arg(title).arg(button->width());
        } else if (const auto *combo = qobject_cast<const QComboBox *>(widget)) {
            // The choice shown in the box, in the field its style gives it.
            if (combo->currentText().isEmpty())
                continue;
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            option.currentText = combo->currentText();
            const QRect room =
                combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            const int needs = combo->fontMetrics().horizontalAdvance(combo->currentText());
            if (needs > room.width())
                cut = QStringLiteral("its choice \"%1\" needs %2 wide, has %3")
                          .arg(combo->currentText())
                          .arg(needs)
                          .arg(room.width());
        } else if (const auto *field = qobject_cast<const QLineEdit *>(widget)) {
            if (!field->placeholderText().isEmpty() && field->text().isEmpty()) {
                const QRect contents = field->rect().marginsRemoved(field->textMargins());
                // The line edit keeps two pixels either side, and its frame.
                const int has = contents.width() - 2 * 2 - (field->hasFrame() ? 4 : 0);
                if (field->fontMetrics().horizontalAdvance(field->placeholderText()) > has)
                    cut = QStringLiteral("placeholder needs %1 wide, has %2")
                              .arg(field->fontMetrics().horizontalAdvance(field->placeholderText()))
                              .arg(has);
            }
        } else {
            continue;
        }
        if (!cut.isEmpty()) {
            out.append(describe(widget) + QStringLiteral(": ") + cut);
            continue;
        }
        const QString why = unreachable(widget);
        if (!why.isEmpty())
            out.append(why);
    }
    return out;
}

// The choices of a combo box's drop-down list it shows shortened or cut: a
// row gives its text and icon the list's width less what the box itself keeps
// beside the field that shows the choice (its frame and arrow), and the text
// is measured in the list's font.
inline QStringList cutChoices(const QComboBox *combo)
{
    QStringList out;
    const QAbstractItemView *view = combo->view();
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    const int room = view->viewport()->width() - (combo->width() - field.width());
    const QFontMetrics metrics(view->font());
    for (int i = 0; i < combo->count(); ++i) {
        const QString text = combo->itemText(i);
        const int icon = combo->itemIcon(i).isNull() ? 0 : combo->iconSize().width() + 4;
        const int needs = metrics.horizontalAdvance(text) + icon;
        if (!text.isEmpty() && needs > room)
            out.append(QStringLiteral("choice \"%1\" needs %2 wide, has %3").arg(text).arg(needs).arg(room));
    }
    return out;
}

} // namespace WidgetReach
