#include "Views/Video/PlayerOverflowControl.h"

#include "DesignSystem/Components/AppButton.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys.h"
#include "Stores/VideoStore.h"
#include "Views/Video/PlayerPopover.h"
#include "Views/Video/PlayerSpeedOptions.h"
#include "Views/Video/PlayerVolumeCapsule.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

PlayerOverflowControl::PlayerOverflowControl(VideoStore *videoStore, QWidget *parent)
    : QWidget(parent)
    , m_videoStore(videoStore)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button = new AppButton(QString(), AppButtonStyle::quiet().withShape(ButtonShape::icon), this);
    m_button->setSystemImage(QStringLiteral("view-more-symbolic"));
    m_button->setToolTip(L10n::text(L10nKeys::Player::more));
    m_button->setAccessibleName(L10n::text(L10nKeys::Player::more));
    layout->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, &PlayerOverflowControl::togglePopover);
}

bool PlayerOverflowControl::isPopoverShown() const
{
    return m_popover && m_popover->isVisible();
}

void PlayerOverflowControl::togglePopover()
{
    if (isPopoverShown()) {
        m_popover->hide();
        return;
    }
    if (!m_popover) {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto *speeds = new PlayerSpeedOptions(m_videoStore, content);
        column->addWidget(speeds);
        column->addWidget(new PlayerVolumeCapsule(m_videoStore, 90, content));
        m_popover = new PlayerPopover(content, 12, this);
        connect(speeds, &PlayerSpeedOptions::selected, m_popover, &QWidget::hide);
    }
    m_popover->showAt(m_button);
}
