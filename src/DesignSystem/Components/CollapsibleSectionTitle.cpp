/*
 * Paints a chevron and a title as one button, and turns a click into a request to fold or unfold.
 * The request goes out twice, first through the stored action and then as a signal, both with the
 * same animation; the chevron turns only when setExpanded is called back. Tooltip and spoken texts
 * depend on the title, the state and the language, so a change to any of them goes through
 * refreshTexts. A focus ring is made on demand and shown only for focus that came from the
 * keyboard.
 */
#include "DesignSystem/Components/CollapsibleSectionTitle.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/FocusRingOverlay.h"
#include "DesignSystem/MotionSupport.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Collapsible.h"
#include "Localization/LocalizationStore.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {
constexpr int kChevronWidth = 8;
constexpr int kSpacing = 4;
constexpr int kVerticalPadding = 6;
} // namespace

CollapsibleSectionTitle::CollapsibleSectionTitle(const QString &title, bool isExpanded, QWidget *parent)
    : QAbstractButton(parent), m_expanded(isExpanded)
{
    setText(title);
    // Tab reaches the title, but a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &CollapsibleSectionTitle::trigger);
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, [this] { refreshTexts(); });
    refreshTexts();
}

void CollapsibleSectionTitle::setTitle(const QString &title)
{
    if (text() == title)
        return;
    setText(title);
    // The tooltip contains the title, so it has to be rebuilt along with it.
    refreshTexts();
    updateGeometry();
    update();
}

void CollapsibleSectionTitle::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    refreshTexts();
    update();
}

QString CollapsibleSectionTitle::chevronSymbol() const
{
    return m_expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right");
}

QString CollapsibleSectionTitle::helpText() const
{
    return L10n::text(m_expanded ? L10nKeys::Collapsible::collapseHelp : L10nKeys::Collapsible::expandHelp,
                      {FormatArg(text())});
}

QString CollapsibleSectionTitle::accessibilityValue() const
{
    return L10n::text(m_expanded ? L10nKeys::Collapsible::expanded : L10nKeys::Collapsible::collapsed);
}

void CollapsibleSectionTitle::refreshTexts()
{
    setToolTip(helpText());
    setAccessibleName(text());
    setAccessibleDescription(accessibilityValue());
}

void CollapsibleSectionTitle::trigger()
{
    // The target state is worked out before the action runs. The action may call setExpanded at
    // once, and the signal below must still report the direction that was asked for.
    const bool expanding = !m_expanded;
    const auto animation = MotionSupport::toggle(expanding, MotionSupport::reduceMotion());
    if (m_action)
        m_action(animation);
    Q_EMIT toggleRequested(expanding, animation);
}

QSize CollapsibleSectionTitle::sizeHint() const
{
    const QFontMetricsF fm(Typography::title());
    // A title 90.3 wide gives 8 + 4 + 91 = 103.
    const int w = kChevronWidth + kSpacing + int(std::ceil(fm.horizontalAdvance(text())));
    return QSize(w, int(std::ceil(fm.height())) + 2 * kVerticalPadding);
}

QSize CollapsibleSectionTitle::minimumSizeHint() const
{
    // Room for the chevron and its gap only, 12 wide; the title may be elided away entirely.
    return QSize(kChevronWidth + kSpacing, sizeHint().height());
}

void CollapsibleSectionTitle::enterEvent(QEnterEvent *event)
{
    // Hover is tracked whether or not the title is enabled.
    m_hovering = true;
    setCursor(Qt::PointingHandCursor);
    QAbstractButton::enterEvent(event);
}

void CollapsibleSectionTitle::leaveEvent(QEvent *event)
{
    m_hovering = false;
    unsetCursor();
    QAbstractButton::leaveEvent(event);
}

void CollapsibleSectionTitle::hideEvent(QHideEvent *event)
{
    // Hiding the title under the pointer may not bring a leave event, so the hover state and
    // cursor are reset here too.
    if (m_hovering) {
        m_hovering = false;
        unsetCursor();
    }
    QAbstractButton::hideEvent(event);
}

void CollapsibleSectionTitle::focusInEvent(QFocusEvent *event)
{
    const auto reason = event->reason();
    // Focus given by a click or set from code with another reason shows no ring.
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                      reason == Qt::ShortcutFocusReason;
    // The ring is built at the first keyboard focus and then reused. The guarded pointer turns
    // null if the overlay is destroyed elsewhere, and the next keyboard focus builds another.
    if (m_keyboardFocus && !m_ring && parentWidget()) {
        m_ring = new FocusRingOverlay(this, 5, [](QPainter &p, const QRectF &target, double opacity) {
            // A pen 2 wide on an outline 4 outside the target paints out to 5 beyond it.
            p.setPen(QPen(Palette::withOpacity(Palette::active(), opacity), 2.0));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(target.adjusted(-4, -4, 4, 4), 6, 6);
        });
    }
    if (m_ring)
        m_ring->setOpacity(m_keyboardFocus ? 1 : 0);
    QAbstractButton::focusInEvent(event);
}

void CollapsibleSectionTitle::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    if (m_ring)
        m_ring->setOpacity(0);
    QAbstractButton::focusOutEvent(event);
}

void CollapsibleSectionTitle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const double chevronSize = QFontMetricsF(Typography::caption()).height() * 0.8;
    AppIcons::paint(p, QRectF(0, 0, kChevronWidth, r.height()), chevronSymbol(), chevronSize, Palette::textSecondary());
    p.setFont(Typography::title());
    p.setPen(isEnabled() ? Palette::textPrimary() : Palette::textTertiary());
    const QRectF textRect(kChevronWidth + kSpacing, 0, r.width() - kChevronWidth - kSpacing, r.height());
    // Elided to the same box it is drawn in: a widget 100 wide leaves 88 for the title.
    const QString elided = QFontMetricsF(Typography::title()).elidedText(text(), Qt::ElideRight, textRect.width());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, elided);
}
