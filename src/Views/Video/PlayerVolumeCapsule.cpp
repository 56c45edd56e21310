/*
 * Shows the store's volume as an icon button and a slider, and sends the user's changes back to
 * the store. Clicks and slider moves call the store; its level and mute signals then run
 * refresh(), which sets both widgets from what the store reports, so no volume is kept here.
 * m_refreshing marks the moment in which refresh() moves the slider itself, so that this move is
 * not taken for user input.
 */
#include "Views/Video/PlayerVolumeCapsule.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Palette.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Player.h"
#include "Stores/Video/VideoStore.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>

#include <cmath>

namespace {
// QSlider holds whole numbers, so the 0…1 level travels in thousandths: 0.7 stands at 700.
constexpr int sliderSteps = 1000;
}

QString PlayerVolumeCapsule::volumeIconName(bool muted, float level)
{
    if (muted || level == 0.0f)
        return QStringLiteral("speaker.slash");
    // The bounds are exclusive: a level of exactly 0.7 fails this test and takes the two-wave
    // icon.
    if (level > 0.7f)
        return QStringLiteral("speaker.wave.3");
    if (level > 0.3f)
        return QStringLiteral("speaker.wave.2");
    return QStringLiteral("speaker.wave.1");
}

QString PlayerVolumeCapsule::accessibleValue(float level)
{
    // Truncated, not rounded: 0.996 reads as "99%", so "100%" appears at full level and not just
    // below it.
    const float scaled = level * 100.0f;
    return QString::number(qint64(std::trunc(scaled))) + QLatin1Char('%');
}

PlayerVolumeCapsule::PlayerVolumeCapsule(VideoStore *videoStore, int sliderWidth, QWidget *parent)
    : QWidget(parent)
    , m_videoStore(videoStore)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(4);
    m_mute = new AppButton(QString(), AppButtonStyle::quiet().withShape(ButtonShape::icon), this);
    m_slider = new QSlider(Qt::Horizontal, this);
    // Player and timeline controls never hold keyboard focus: Space and the
    // playback keys belong to the window, not to whichever button was last used.
    m_mute->setFocusPolicy(Qt::NoFocus);
    m_slider->setFocusPolicy(Qt::NoFocus);
    m_slider->setRange(0, sliderSteps);
    m_slider->setFixedWidth(sliderWidth);
    m_slider->setAccessibleName(L10n::text(L10nKeys::Player::volumeLabel));
    layout->addWidget(m_mute);
    layout->addWidget(m_slider);

    connect(m_mute, &QAbstractButton::clicked, this, [this] {
        if (m_videoStore)
            m_videoStore->toggleMute();
    });
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (m_refreshing || !m_videoStore)
            return;
        m_videoStore->updateVolume(float(value) / float(sliderSteps));
    });
    if (videoStore) {
        connect(videoStore, &VideoStore::volumeLevelChanged, this, &PlayerVolumeCapsule::refresh);
        connect(videoStore, &VideoStore::volumeMutedChanged, this, &PlayerVolumeCapsule::refresh);
    }
    // The signals report later changes, so the first state is fetched by hand.
    refresh();
}

void PlayerVolumeCapsule::refresh()
{
    const bool muted = m_videoStore ? m_videoStore->volumeMuted() : false;
    const float level = m_videoStore ? m_videoStore->volumeLevel() : 1.0f;
    m_mute->setSystemImage(volumeIconName(muted, level));
    const QString help = L10n::text(muted ? L10nKeys::Player::unmute : L10nKeys::Player::mute);
    m_mute->setToolTip(help);
    m_mute->setAccessibleName(help);
    // setValue() emits valueChanged before it returns. Without the flag the rounded position would
    // overwrite the store's level: 0.3337 stands at 334 and would go back as 0.334.
    m_refreshing = true;
    m_slider->setValue(int(std::lround(level * sliderSteps)));
    m_refreshing = false;
    m_slider->setAccessibleDescription(accessibleValue(level));
}

void PlayerVolumeCapsule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    const QRectF r = rect();
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    painter.fillPath(capsule, Palette::surfaceInset());
}
