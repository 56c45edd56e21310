#include "Views/SegmentList/SegmentListDelegate.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Infrastructure/TimeUtils.h"
#include "Stores/SegmentListModel.h"

#include <QPainter>
#include <QPainterPath>

SegmentListDelegate::RowGeometry SegmentListDelegate::rowGeometry(const QRect &rect, bool compact)
{
    RowGeometry g;
    const int left = rect.left() + 10;
    const int right = rect.right() - 6;
    const int buttonsWidth = buttonCount * buttonSize + (buttonCount - 1) * 2;
    if (!compact) {
        const int midY = rect.center().y();
        g.buttons = QRect(right - buttonsWidth + 1, midY - buttonSize / 2, buttonsWidth, buttonSize);
        g.end = QRect(g.buttons.left() - 8 - 74, midY - 10, 74, 20);
        g.start = QRect(g.end.left() - 12 - 74, midY - 10, 74, 20);
        g.group = QRect(g.start.left() - 8 - 22, midY - 9, 22, 18);
        g.name = QRect(left, midY - 12, std::max(40, g.group.left() - 8 - left), 24);
    } else {
        const int top = rect.top() + 3;
        g.buttons = QRect(right - buttonsWidth + 1, top + 1, buttonsWidth, buttonSize);
        g.group = QRect(g.buttons.left() - 6 - 22, top + 3, 22, 18);
        g.name = QRect(left, top, std::max(40, g.group.left() - 6 - left), 24);
        const int second = top + 26;
        g.start = QRect(left, second, 66, 18);
        g.end = QRect(g.start.right() + 12, second, 66, 18);
    }
    return g;
}

SegmentListDelegate::SegmentListDelegate(const SegmentListModel *model, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
{
}

QSize SegmentListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool seam = index.row() % 2 == 1;
    return QSize(option.rect.width(), seam ? seamHeight : (m_compact ? compactRowHeight : wideRowHeight));
}

namespace {

void paintSurface(QPainter *p, const QRect &rect, const SegmentListModel::Item &item, bool hovered)
{
    const ColorAppearance scheme = Palette::currentScheme();
    const bool dark = scheme == ColorAppearance::dark;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect), 4, 4);
    p->save();
    p->setClipPath(shape);
    p->fillRect(rect, item.isActive ? Palette::surfaceCard() : Palette::surfaceRow());
    const bool discarded = item.hasProperties && item.properties.isDiscarded;
    if (discarded && !item.mergeRole)
        p->fillRect(rect, Palette::withOpacity(Palette::surfacePanel(), 0.38));
    QColor bar = Qt::transparent;
    if (item.mergeRole == SegmentMergeRole::keep) {
        const double opacity = (dark ? 0.13 : 0.09) + (hovered ? (dark ? 0.04 : 0.03) : 0);
        p->fillRect(rect, Palette::withOpacity(Palette::success(), opacity));
        bar = Palette::success();
    } else if (item.mergeRole == SegmentMergeRole::absorb) {
        const double opacity = (dark ? 0.07 : 0.05) + (hovered ? (dark ? 0.03 : 0.02) : 0);
        p->fillRect(rect, Palette::withOpacity(Palette::danger(), opacity));
        bar = Palette::withOpacity(Palette::danger(), 0.55);
    } else if (item.isActive) {
        p->fillRect(rect, Palette::rowSelection(scheme));
        bar = Palette::active();
    } else if (hovered) {
        p->fillRect(rect, Palette::rowHover());
    }
    if (bar.alpha() > 0)
        p->fillRect(QRect(rect.left(), rect.top(), 3, rect.height()), bar);
    p->restore();
}

} // namespace

void SegmentListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = index.row();
    const SegmentListModel::Item item = m_model->item(row);
    const QRect rect = option.rect.adjusted(0, 0, -1, 0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (item.isSeam) {
        const int y = rect.center().y();
        const QColor line = item.seamHovered ? Palette::active() : Palette::separator();
        painter->fillRect(QRect(rect.left() + 8, y, rect.width() - 16, 1), line);
        if (row != m_overlaySeam) {
            painter->setFont(Typography::micro());
            painter->setPen(Palette::textTertiary());
            const QString text = TimeUtils::formatTime(item.previous.end);
            const int w = painter->fontMetrics().horizontalAdvance(text) + 10;
            const QRect label(rect.center().x() - w / 2, rect.top(), w, rect.height());
            painter->fillRect(label, Palette::surfacePanel());
            painter->drawText(label, Qt::AlignCenter, text);
        }
        painter->restore();
        return;
    }

    const bool hovered = option.state.testFlag(QStyle::State_MouseOver) || row == m_overlayRow;
    paintSurface(painter, rect, item, hovered);
    if (row == m_overlayRow) {
        painter->restore();
        return;
    }

    const RowGeometry g = rowGeometry(rect, m_compact);
    const bool discarded = item.hasProperties && item.properties.isDiscarded;
    QColor nameColor = Palette::textPrimary();
    if (item.mergeRole == SegmentMergeRole::absorb || (!item.mergeRole && discarded))
        nameColor = Palette::textTertiary();
    QFont nameFont = Typography::system(12.5);
    nameFont.setStrikeOut(discarded && !item.mergeRole);
    painter->setFont(nameFont);
    painter->setPen(nameColor);
    QRect nameRect = g.name.adjusted(6, 0, 0, 0);
    if (item.mergeFlagText) {
        const QFont flagFont = Typography::system(9.5, QFont::Medium);
        const int w = QFontMetrics(flagFont).horizontalAdvance(*item.mergeFlagText) + 10;
        const QColor tone = item.mergeRole == SegmentMergeRole::keep ? Palette::success() : Palette::danger();
        const QRect flag(nameRect.right() - w, nameRect.center().y() - 7, w, 15);
        nameRect.setRight(flag.left() - 6);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Palette::withOpacity(tone, 0.15));
        painter->drawRoundedRect(flag, 3, 3);
        painter->setFont(flagFont);
        painter->setPen(tone);
        painter->drawText(flag, Qt::AlignCenter, *item.mergeFlagText);
        painter->setFont(nameFont);
        painter->setPen(nameColor);
    }
    painter->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                      painter->fontMetrics().elidedText(item.displayName, Qt::ElideRight, nameRect.width()));

    if (item.hasProperties && item.properties.groupId) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(Palette::activeSoft());
        painter->drawRoundedRect(g.group, 4, 4);
        painter->setPen(Palette::active());
        painter->setFont(Typography::caption());
        painter->drawText(g.group, Qt::AlignCenter, *item.properties.groupId);
    }

    painter->setFont(Typography::numeric(m_compact ? Typography::micro() : Typography::caption()));
    painter->setPen(Palette::textSecondary());
    painter->drawText(g.start, Qt::AlignCenter, TimeUtils::formatTime(item.segment.start));
    painter->drawText(g.end, Qt::AlignCenter, TimeUtils::formatTime(item.segment.end));
    painter->drawText(QRect(g.start.right(), g.start.top(), g.end.left() - g.start.right(), g.start.height()),
                      Qt::AlignCenter, QStringLiteral("–"));

    // Export marks where the buttons go when the pointer comes.
    if (item.hasProperties && (item.properties.videoExported || item.properties.audioExported)) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(Palette::success());
        int x = g.buttons.left() + buttonSize / 2;
        for (bool done : {item.properties.videoExported, item.properties.audioExported}) {
            if (done)
                painter->drawEllipse(QPoint(x, g.buttons.center().y()), 2, 2);
            x += buttonSize + 2;
        }
    }
    painter->restore();
}
