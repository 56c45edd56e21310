#include "Views/Video/PlayerVolumeControl.h"

#include "DesignSystem/Components/AppButton.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys.h"
#include "Stores/VideoStore.h"
#include "Views/Video/PlayerPopover.h"
#include "Views/Video/PlayerVolumeCapsule.h"

#include <QHBoxLayout>

PlayerVolumeControl::PlayerVolumeControl(Mode mode, VideoStore *videoStore, QWidget *parent)
    : QWidget(parent)
    , m_mode(mode)
    , m_videoStore(videoStore)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (mode == Mode::inline_) {
        layout->addWidget(new PlayerVolumeCapsule(videoStore, 72, this));
        return;
    }
    m_button = new AppButton(QString(), AppButtonStyle::quiet().withShape(ButtonShape::icon), this);
    layout->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, &PlayerVolumeControl::togglePopover);
    if (videoStore) {
        connect(videoStore, &VideoStore::volumeLevelChanged, this, &PlayerVolumeControl::refresh);
        connect(videoStore, &VideoStore::volumeMutedChanged, this, &PlayerVolumeControl::refresh);
    }
    refresh();
}

void PlayerVolumeControl::refresh()
{
    if (!m_button)
        return;
    const bool muted = m_videoStore && m_videoStore->volumeMuted();
    const float level = m_videoStore ? m_videoStore->volumeLevel() : 1.0f;
    m_button->setSystemImage(PlayerVolumeCapsule::iconFor(PlayerVolumeCapsule::volumeIconName(muted, level)));
    m_button->setToolTip(L10n::text(muted ? L10nKeys::Player::volumeMutedHelp : L10nKeys::Player::volumeHelp));
}

bool PlayerVolumeControl::isPopoverShown() const
{
    return m_popover && m_popover->isVisible();
}

void PlayerVolumeControl::togglePopover()
{
    if (!m_button)
        return;
    if (isPopoverShown()) {
        m_popover->hide();
        return;
    }
    if (!m_popover)
        m_popover = new PlayerPopover(new PlayerVolumeCapsule(m_videoStore, 90), 8, this);
    m_popover->showAt(m_button);
}
