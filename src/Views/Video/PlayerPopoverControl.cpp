#include "Views/Video/PlayerPopoverControl.h"

#include "DesignSystem/Components/AppButton.h"
#include "Views/Video/PlayerPopover.h"

#include <QHBoxLayout>

PlayerPopoverControl::PlayerPopoverControl(QWidget *parent) : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
}

AppButton *PlayerPopoverControl::addButton()
{
    m_button = new AppButton(QString(), AppButtonStyle::quiet().withShape(ButtonShape::icon), this);
    // Player and timeline controls never hold keyboard focus: Space and the
    // playback keys belong to the window, not to whichever button was last used.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_row->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, &PlayerPopoverControl::togglePopover);
    return m_button;
}

bool PlayerPopoverControl::isPopoverShown() const
{
    return m_popover && m_popover->isVisible();
}

void PlayerPopoverControl::togglePopover()
{
    if (!m_button)
        return;
    if (isPopoverShown()) {
        m_popover->hide();
        return;
    }
    if (!m_popover)
        m_popover = buildPopover();
    popoverWillShow();
    m_popover->showAt(m_button);
}
