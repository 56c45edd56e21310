/*
 * Builds a row of buttons whose looks follow the stores. A click changes the video store or opens
 * the speed list; the store's signals then lead back to refresh(), which rewrites symbol, texts
 * and tint from the current state, so no click handler touches a button's look itself. The speed
 * pop-up is made on first use and kept for later presses.
 */
#include "Views/Video/PlayerControlRow.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Player.h"
#include "Models/Config/Shortcuts.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Video/VideoStore.h"
#include "Views/Video/PlayerPopover.h"
#include "Views/Video/PlayerSpeedOptions.h"
#include "Views/Video/PlayIconButton.h"

#include <QHBoxLayout>

PlayerControlRow::PlayerControlRow(bool showsSpeed, VideoStore *videoStore, ConfigStore *configStore, QWidget *parent)
    : QWidget(parent)
    , m_videoStore(videoStore)
    , m_configStore(configStore)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_play = new PlayIconButton(this);
    layout->addWidget(m_play, 0, Qt::AlignVCenter);
    // The guarded pointer is tested at the time of the click, since the store is not owned here
    // and may be gone by then.
    connect(m_play, &QAbstractButton::clicked, this, [this] {
        if (m_videoStore)
            m_videoStore->togglePlay();
    });
    // Without the speed button m_speed stays null, which refresh() and toggleSpeedPopover() test
    // before they use it.
    if (showsSpeed) {
        m_speed = new AppButton(QString(), AppButtonStyle::quiet(), this);
        // Player and timeline controls never hold keyboard focus: Space and the
        // playback keys belong to the window, not to whichever button was last used.
        m_speed->setFocusPolicy(Qt::NoFocus);
        QFont font = Typography::numeric(Typography::label());
        font.setWeight(QFont::Medium);
        m_speed->setFont(font);
        m_speed->setMinimumWidth(30);
        layout->addWidget(m_speed, 0, Qt::AlignVCenter);
        connect(m_speed, &QAbstractButton::clicked, this, &PlayerControlRow::toggleSpeedPopover);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (videoStore) {
        connect(videoStore, &VideoStore::isPlayingChanged, this, &PlayerControlRow::refresh);
        connect(videoStore, &VideoStore::speedLevelChanged, this, &PlayerControlRow::refresh);
    }
    if (configStore)
        connect(configStore, &ConfigStore::shortcutsChanged, this, &PlayerControlRow::refresh);
    // The signals report only later changes, so the first symbol, texts and tint have to be filled
    // in here.
    refresh();
}

// Works everything out afresh, so one slot can serve all three signals. Without a video store the
// row shows the play symbol and a speed of 1.
void PlayerControlRow::refresh()
{
    const Shortcuts shortcuts = m_configStore ? m_configStore->shortcuts() : Shortcuts();
    const bool playing = m_videoStore && m_videoStore->isPlaying();
    m_play->setSymbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    m_play->setToolTip(L10n::text(playing ? L10nKeys::Player::pauseHelp : L10nKeys::Player::playHelp,
                                  {shortcuts.togglePlay}));
    m_play->setAccessibleName(L10n::text(playing ? L10nKeys::Player::pause : L10nKeys::Player::play));
    if (m_speed) {
        const float speed = m_videoStore ? m_videoStore->currentSpeed() : 1.0f;
        const QString text = PlayerSpeedOptions::speedText(speed);
        m_speed->setText(text);
        AppButtonStyle style = AppButtonStyle::quiet();
        // Normal speed is muted and any other stands out: 1 takes the secondary text colour, 1.5
        // the primary one.
        style.tint = speed == 1.0f ? Palette::textSecondary() : Palette::textPrimary();
        m_speed->setButtonStyle(style);
        m_speed->setToolTip(
            L10n::text(L10nKeys::Player::speedHelp, {shortcuts.decreaseSpeed, shortcuts.increaseSpeed}));
        m_speed->setAccessibleName(L10n::text(L10nKeys::Player::speedLabel, {text}));
    }
}

bool PlayerControlRow::isSpeedPopoverShown() const
{
    // A closed pop-up still exists, so the pointer alone does not tell whether it is open.
    return m_speedPopover && m_speedPopover->isVisible();
}

void PlayerControlRow::toggleSpeedPopover()
{
    if (!m_speed)
        return;
    if (isSpeedPopoverShown()) {
        m_speedPopover->hide();
        return;
    }
    if (!m_speedPopover) {
        // The list starts without a parent: the pop-up's layout adopts it, and the pop-up is a
        // child of this row, so both go when the row goes. Padding is 0 because the list brings
        // margins of its own.
        auto *options = new PlayerSpeedOptions(m_videoStore);
        m_speedPopover = new PlayerPopover(options, 0, this);
        connect(options, &PlayerSpeedOptions::selected, m_speedPopover, &QWidget::hide);
    }
    m_speedPopover->showAt(m_speed);
}

void PlayerControlRow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A pop-up left open does not come back when the row is shown again.
    if (m_speedPopover)
        m_speedPopover->hide();
}
