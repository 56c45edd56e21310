/*
 * Paints a pill-shaped chip with either a group letter or the no-group word. Colours and the word
 * are looked up while painting, so a change in the store or the language needs only a repaint. The
 * accessible name is stored, so refreshTexts() must run whenever the letter or the language
 * changes. The size depends on the compact flag alone, not on the text, which is why a long word
 * is shrunk and then elided.
 */
#include "DesignSystem/Components/SegmentGroupTagContent.h"

#include "DesignSystem/Components/SegmentGroupColors.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Segment.h"
#include "Localization/LocalizationStore.h"
#include "Stores/Config/ConfigStore.h"

#include <QFontMetricsF>
#include <QPainter>

SegmentGroupTagContent::SegmentGroupTagContent(const ConfigStore *store, QWidget *parent)
    : QWidget(parent), m_store(store)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
    if (store)
        connect(store, &ConfigStore::segmentGroupsChanged, this, qOverload<>(&QWidget::update));
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, [this] {
        refreshTexts();
        update();
    });
    refreshTexts();
}

void SegmentGroupTagContent::setLetter(const std::optional<QString> &letter)
{
    m_letter = letter;
    refreshTexts();
    update();
}

void SegmentGroupTagContent::setCompact(bool compact)
{
    m_compact = compact;
    // A fixed size doesn't follow sizeHint() by itself, so it has to be set again after the flag
    // changes.
    setFixedSize(sizeHint());
    update();
}

QSize SegmentGroupTagContent::sizeHint() const
{
    return QSize(m_compact ? 48 : 52, 18);
}

void SegmentGroupTagContent::refreshTexts()
{
    setAccessibleName(m_letter ? L10n::text(L10nKeys::Segment::groupHelp, {FormatArg(*m_letter)})
                               : L10n::text(L10nKeys::Segment::groupUngrouped));
}

QColor SegmentGroupTagContent::fillColor() const
{
    if (!m_letter)
        return Palette::surfaceInset();
    return SegmentGroupColors::fill(m_store, *m_letter, Palette::currentScheme());
}

QColor SegmentGroupTagContent::textColor() const
{
    if (!m_letter)
        return Palette::textSecondary();
    return SegmentGroupColors::text(m_store, *m_letter, Palette::currentScheme());
}

// Scales the font by available / natural width, down to 80 % of the base. Compact, with 44 pixels
// available and a base of 9, a word 50 wide gives 7.92; one 60 wide would need 6.6 and stops at
// 7.2. An empty word returns the base and never reaches the division.
double SegmentGroupTagContent::ungroupedFontSize() const
{
    const double base = m_compact ? 9 : 10;
    const QString text = L10n::text(L10nKeys::Segment::groupUngrouped);
    const double available = width() - 4;
    const double natural = QFontMetricsF(Typography::system(base)).horizontalAdvance(text);
    if (natural <= available || natural <= 0)
        return base;
    return std::max(base * 0.8, base * available / natural);
}

void SegmentGroupTagContent::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    p.setPen(Qt::NoPen);
    p.setBrush(fillColor());
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(textColor());
    if (m_letter) {
        p.setFont(Typography::system(10, QFont::DemiBold));
        p.drawText(r, Qt::AlignCenter, *m_letter);
    } else {
        p.setFont(Typography::system(ungroupedFontSize()));
        const QString text = L10n::text(L10nKeys::Segment::groupUngrouped);
        // The 2 pixels on each side are the same 4 that ungroupedFontSize() subtracts. Eliding
        // takes effect when the word is still too wide at the smallest size.
        p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignCenter,
                   QFontMetricsF(p.font()).elidedText(text, Qt::ElideRight, r.width() - 4));
    }
}
