/*
 * Offers the volume capsule in one of two forms, fixed at construction. Inline, the capsule goes
 * straight into the row and follows the store by itself; as an icon, this class keeps the button's
 * symbol and tooltip in step with the store, and buildPopover() supplies a capsule for the pop-up.
 */
#include "Views/Video/PlayerVolumeControl.h"

#include "DesignSystem/Components/AppButton.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Player.h"
#include "Stores/Video/VideoStore.h"
#include "Views/Video/PlayerPopover.h"
#include "Views/Video/PlayerVolumeCapsule.h"

#include <QHBoxLayout>

PlayerVolumeControl::PlayerVolumeControl(Mode mode, VideoStore *videoStore, QWidget *parent)
    : PlayerPopoverControl(parent)
    , m_mode(mode)
    , m_videoStore(videoStore)
{
    if (mode == Mode::inline_) {
        row()->addWidget(new PlayerVolumeCapsule(videoStore, 72, this));
        return;
    }
    addButton();
    if (videoStore) {
        connect(videoStore, &VideoStore::volumeLevelChanged, this, &PlayerVolumeControl::refresh);
        connect(videoStore, &VideoStore::volumeMutedChanged, this, &PlayerVolumeControl::refresh);
    }
    refresh();
}

void PlayerVolumeControl::refresh()
{
    // The inline form returns from the constructor before addButton(), so a button is not a given
    // here.
    if (!button())
        return;
    const bool muted = m_videoStore && m_videoStore->volumeMuted();
    const float level = m_videoStore ? m_videoStore->volumeLevel() : 1.0f;
    button()->setSystemImage(PlayerVolumeCapsule::volumeIconName(muted, level));
    button()->setToolTip(L10n::text(muted ? L10nKeys::Player::volumeMutedHelp : L10nKeys::Player::volumeHelp));
}

PlayerPopover *PlayerVolumeControl::buildPopover()
{
    return new PlayerPopover(new PlayerVolumeCapsule(m_videoStore, 90), 8, this);
}
