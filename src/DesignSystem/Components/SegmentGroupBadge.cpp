/*
 * Paints a letter centred on a filled circle. Both colours are looked up again at each paint from
 * the store, the letter and the current scheme, so nothing cached can go stale; a change of groups
 * in the store only has to trigger a repaint.
 */
#include "DesignSystem/Components/SegmentGroupBadge.h"

#include "DesignSystem/Components/SegmentGroupColors.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Segment.h"
#include "Stores/Config/ConfigStore.h"

#include <QPainter>

SegmentGroupBadge::SegmentGroupBadge(const QString &letter, const ConfigStore *store, QWidget *parent)
    : QWidget(parent), m_store(store)
{
    setFixedSize(18, 18);
    // The store is optional; without one there is no signal to follow, and the colour lookups
    // receive a null store.
    if (store)
        connect(store, &ConfigStore::segmentGroupsChanged, this, qOverload<>(&QWidget::update));
    setLetter(letter);
}

void SegmentGroupBadge::setLetter(const QString &letter)
{
    m_letter = letter;
    // The accessible name contains the letter, so it is rebuilt with each change.
    setAccessibleName(L10n::text(L10nKeys::Segment::groupHelp, {FormatArg(letter)}));
    update();
}

QColor SegmentGroupBadge::fillColor() const
{
    return SegmentGroupColors::fill(m_store, m_letter, Palette::currentScheme());
}

QColor SegmentGroupBadge::textColor() const
{
    return SegmentGroupColors::text(m_store, m_letter, Palette::currentScheme());
}

void SegmentGroupBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fillColor());
    // The fixed size is square, so the ellipse is a circle.
    p.drawEllipse(QRectF(rect()));
    p.setPen(textColor());
    p.setFont(Typography::system(10, QFont::DemiBold));
    p.drawText(rect(), Qt::AlignCenter, m_letter);
}
