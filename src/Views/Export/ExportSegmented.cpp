/*
 * Draws and handles a row of exclusive choices in a single widget, with no child buttons. Painting
 * and mouse hits both take their geometry from choiceRect(), so what is drawn is what can be
 * pressed. Mouse and arrow keys only emit chosen(); m_selected changes solely through
 * setSelectedIndex(), which the owner calls in answer.
 */
#include "Views/Export/ExportSegmented.h"

#include "DesignSystem/FieldChrome.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double kPadding = 2;
constexpr double kSpacing = 2;
constexpr double kChoicePadding = 10;
constexpr double kChoiceHeight = 24;
constexpr int kHeight = 28;

QFont choiceFont()
{
    return Typography::system(11.5);
}

} // namespace

ExportSegmented::ExportSegmented(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
}

// The selected index is kept when the labels change, so an owner whose choices move has to set it
// again.
void ExportSegmented::setOptions(const QStringList &labels)
{
    if (m_labels == labels)
        return;
    m_labels = labels;
    updateGeometry();
    update();
}

// The index is not checked against the labels: -1, or one past the end, highlights nothing.
void ExportSegmented::setSelectedIndex(int index)
{
    if (m_selected == index)
        return;
    m_selected = index;
    update();
}

void ExportSegmented::setChoicesDisabled(bool disabled)
{
    if (m_disabled == disabled)
        return;
    m_disabled = disabled;
    update();
}

// The advance is rounded up before the padding is added: a label 31.2 wide gives 32 + 20 = 52.
double ExportSegmented::choiceWidth(int index) const
{
    const QFontMetricsF metrics(choiceFont());
    return std::ceil(metrics.horizontalAdvance(m_labels.at(index))) + 2 * kChoicePadding;
}

// Sums the widths before the choice. With widths 52 and 40, choice 1 starts at 2 + 52 + 2 = 56 and
// ends at 96.
QRectF ExportSegmented::choiceRect(int index) const
{
    double x = kPadding;
    for (int i = 0; i < index; ++i)
        x += choiceWidth(i) + kSpacing;
    return QRectF(x, (height() - kChoiceHeight) / 2, choiceWidth(index), kChoiceHeight);
}

// Must add up the same parts as choiceRect(): widths 52 and 40 give 4 + 52 + 2 + 40 = 98, the
// right edge 96 plus the padding.
QSize ExportSegmented::sizeHint() const
{
    double width = 2 * kPadding;
    for (int i = 0; i < m_labels.size(); ++i)
        width += choiceWidth(i) + (i > 0 ? kSpacing : 0);
    return QSize(int(std::ceil(width)), kHeight);
}

void ExportSegmented::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_disabled ? 0.55 : 1.0);
    QPainterPath ground;
    ground.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(ground, Palette::surfaceInset());
    p.setFont(choiceFont());
    for (int i = 0; i < m_labels.size(); ++i) {
        const QRectF r = choiceRect(i);
        const bool selected = i == m_selected;
        if (selected) {
            QPainterPath tile;
            tile.addRoundedRect(r, 4, 4);
            p.fillPath(tile, Palette::surfaceCard());
            FieldChrome::strokeBorder(p, r, Palette::separator(), 1);
        }
        p.setPen(selected ? Palette::textPrimary() : Palette::textSecondary());
        p.drawText(r, Qt::AlignCenter, m_labels.at(i));
    }
}

void ExportSegmented::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_disabled || event->button() != Qt::LeftButton)
        return;
    // Only the place of release counts; the gaps between choices and the padding report nothing.
    for (int i = 0; i < m_labels.size(); ++i) {
        if (choiceRect(i).contains(event->position())) {
            Q_EMIT chosen(i);
            return;
        }
    }
}

void ExportSegmented::keyPressEvent(QKeyEvent *event)
{
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    if (m_disabled || step == 0 || m_labels.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Clamped, not wrapped: Right on the last of three gives 3, cut back to 2, and is still
    // reported. With nothing selected, either arrow picks choice 0.
    const int next = qBound(0, (m_selected < 0 ? 0 : m_selected + step), int(m_labels.size() - 1));
    Q_EMIT chosen(next);
}
