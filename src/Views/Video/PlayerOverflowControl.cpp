/*
 * Supplies the icon button and the contents of its pop-up; the base class calls buildPopover() on
 * the first press and toggles the same panel from then on. Both widgets inside are given the same
 * video store.
 */
#include "Views/Video/PlayerOverflowControl.h"

#include "DesignSystem/Components/AppButton.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Player.h"
#include "Stores/Video/VideoStore.h"
#include "Views/Video/PlayerPopover.h"
#include "Views/Video/PlayerSpeedOptions.h"
#include "Views/Video/PlayerVolumeCapsule.h"

#include <QVBoxLayout>

PlayerOverflowControl::PlayerOverflowControl(VideoStore *videoStore, QWidget *parent)
    : PlayerPopoverControl(parent)
    , m_videoStore(videoStore)
{
    AppButton *more = addButton();
    more->setSystemImage(QStringLiteral("ellipsis.circle"));
    more->setToolTip(L10n::text(L10nKeys::Player::more));
    more->setAccessibleName(L10n::text(L10nKeys::Player::more));
}

PlayerPopover *PlayerOverflowControl::buildPopover()
{
    // Has no parent yet: the pop-up's layout adopts it, and the pop-up is a child of this control,
    // so everything built here is deleted with the control.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *speeds = new PlayerSpeedOptions(m_videoStore, content);
    column->addWidget(speeds);
    column->addWidget(new PlayerVolumeCapsule(m_videoStore, 90, content));
    auto *popover = new PlayerPopover(content, 12, this);
    connect(speeds, &PlayerSpeedOptions::selected, popover, &QWidget::hide);
    return popover;
}
