/*
 * Paints a compact choice field and opens its list of options in a popup. A click on the field
 * calls showPopup(), which builds one row per label; a click on a row emits chosen() with its
 * index and closes the popup. The selection itself is not changed by that: the owner answers the
 * signal with setSelectedIndex(). The field width is derived from the labels, so the size stays
 * the same whichever option is selected.
 */
#include "Views/Export/ExportDropdown.h"

#include "DesignSystem/AnchoredPopup.h"
#include "DesignSystem/AppIcons.h"
#include "DesignSystem/FieldChrome.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"

#include <QFontMetricsF>
#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {

QFont labelFont()
{
    return Typography::system(12);
}

// One row of the open list.
class DropdownRow : public QAbstractButton
{
public:
    DropdownRow(const QString &label, bool checked, QWidget *parent) : QAbstractButton(parent), m_checked(checked)
    {
        setText(label);
        setFont(labelFont());
        setFixedHeight(26);
        // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse() test
        // in paintEvent() relies on.
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasFocus()) {
            QPainterPath hover;
            hover.addRoundedRect(QRectF(rect()), 4, 4);
            p.fillPath(hover, Palette::hover());
        }
        const QRectF content = QRectF(rect()).adjusted(8, 0, -8, 0);
        p.setPen(Palette::textPrimary());
        p.drawText(content, Qt::AlignLeft | Qt::AlignVCenter, text());
        if (m_checked)
            AppIcons::paint(p, QRectF(content.right() - 12, content.top(), 12, content.height()),
                            QStringLiteral("checkmark"), 10, Palette::active());
    }

private:
    bool m_checked;
};

} // namespace

ExportDropdown::ExportDropdown(QWidget *parent) : QAbstractButton(parent)
{
    setFont(labelFont());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // m_popup is a guarded pointer that turns null once the closed popup has been deleted, so
        // the next click opens a fresh list.
        if (m_popup)
            m_popup->close();
        else
            showPopup();
    });
}

void ExportDropdown::setOptions(const QStringList &labels)
{
    if (m_labels == labels)
        return;
    m_labels = labels;
    // The size hint depends on the widest label, so the surrounding layout must be told to ask for
    // it again.
    updateGeometry();
    update();
}

void ExportDropdown::setSelectedIndex(int index)
{
    // The index is stored without a range check. With -1 or an index past the end, currentLabel()
    // falls back to the first label and no row in the list gets a check mark.
    if (m_selected == index)
        return;
    m_selected = index;
    update();
}

void ExportDropdown::setMinimumFieldWidth(double width)
{
    m_minWidth = width;
    updateGeometry();
}

QString ExportDropdown::currentLabel() const
{
    if (m_selected >= 0 && m_selected < m_labels.size())
        return m_labels.at(m_selected);
    return m_labels.isEmpty() ? QString() : m_labels.first();
}

double ExportDropdown::resolvedWidth() const
{
    const QFontMetricsF metrics(labelFont());
    double widest = 0;
    for (const QString &label : m_labels)
        widest = std::max(widest, std::ceil(metrics.horizontalAdvance(label)));
    // The 34 is the 10 px inset on both sides plus 14 px for the chevron, as used in paintEvent().
    // A widest label of 60.3 rounds up to 61 and gives 95, unless the minimum width is larger.
    return std::max(m_minWidth, widest + 34);
}

QSize ExportDropdown::sizeHint() const
{
    return QSize(int(std::ceil(resolvedWidth())), 28);
}

void ExportDropdown::showPopup()
{
    auto *popup = new QFrame(this, Qt::Popup);
    // Each opening builds a new popup, so a closed one must delete itself or it would pile up as a
    // child of the field.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setAutoFillBackground(true);
    QPalette palette = popup->palette();
    palette.setColor(QPalette::Window, Palette::surfaceCard());
    popup->setPalette(palette);
    auto *column = new QVBoxLayout(popup);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(2);
    for (int i = 0; i < m_labels.size(); ++i) {
        auto *row = new DropdownRow(m_labels.at(i), i == m_selected, popup);
        column->addWidget(row);
        connect(row, &QAbstractButton::clicked, this, [this, popup, i] {
            Q_EMIT chosen(i);
            popup->close();
        });
    }
    // Keeps the list at least as wide as the field, while longer rows may still widen it.
    popup->setMinimumWidth(int(std::ceil(resolvedWidth())));
    m_popup = popup;
    AnchoredPopup::show(popup, this);
}

void ExportDropdown::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    QPainterPath shape;
    shape.addRoundedRect(r, FieldChrome::kCornerRadius, FieldChrome::kCornerRadius);
    p.fillPath(shape, Palette::surfaceField());
    FieldChrome::strokeBorder(p, r, Palette::fieldBorder(), 1);
    const QRectF content = r.adjusted(10, 0, -10, 0);
    const QFontMetricsF metrics(font());
    p.setPen(Palette::textPrimary());
    p.drawText(content.adjusted(0, 0, -14, 0), Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(currentLabel(), Qt::ElideRight, content.width() - 14));
    AppIcons::paint(p, QRectF(content.right() - 8, content.top(), 8, content.height()), QStringLiteral("chevron.down"),
                    8, Palette::textTertiary());
}
