/*
 * Draws one selectable page symbol in layers: the plate when selected, then the focus ring, then
 * the symbol on top. The selection is set from outside through setSelected(); a click does not
 * change it here.
 */
#include "Views/Settings/SettingsSidebarIconButton.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Palette.h"

#include <QPainter>
#include <QPainterPath>

SettingsSidebarIconButton::SettingsSidebarIconButton(SettingsPage page, QWidget *parent)
    : QAbstractButton(parent)
    , m_page(page)
{
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    // Focus comes by Tab and not by click, so clicking does not bring up the ring.
    setFocusPolicy(Qt::TabFocus);
}

void SettingsSidebarIconButton::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QColor SettingsSidebarIconButton::symbolColor() const
{
    return m_selected ? Palette::active() : Palette::textSecondary();
}

void SettingsSidebarIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (m_selected) {
        QPainterPath plate;
        plate.addRoundedRect(box, 6, 6);
        painter.fillPath(plate, Palette::activeSoft());
    }
    if (hasFocus()) {
        // The 2-wide pen is centred on its path, so insetting by 1 keeps the stroke inside: at the
        // left edge it covers 0 to 2.
        painter.setPen(QPen(Palette::fieldFocusRing(Palette::currentScheme()), 2));
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 6, 6);
    }
    AppIcons::paint(painter, box, SettingsPages::systemImage(m_page), 13, symbolColor());
}
