/*
 * Builds one button for each entry of VideoStore::speedValues and moves a check mark among them. A
 * click writes the row's index to the store as the speed level, and the store's speedLevelChanged
 * signal brings the mark up to date through refresh(), so row order and speed levels must stay the
 * same.
 */
#include "Views/Video/PlayerSpeedOptions.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Typography.h"
#include "Stores/Video/VideoStore.h"

#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

// "%g" keeps six significant digits, which hides the error of a float widened to double: 0.1f is
// slightly more than 0.1 yet gives "0.1x". A speed of 2 gives "2x".
QString PlayerSpeedOptions::speedText(float speed)
{
    char buffer[32];
    // snprintf with the C numeric locale (set by main): always a point.
    if (std::round(speed) == speed)
        std::snprintf(buffer, sizeof buffer, "%.0f", double(speed));
    else
        std::snprintf(buffer, sizeof buffer, "%g", double(speed));
    return QString::fromLatin1(buffer) + QLatin1Char('x');
}

PlayerSpeedOptions::PlayerSpeedOptions(VideoStore *videoStore, QWidget *parent)
    : QWidget(parent)
    , m_videoStore(videoStore)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(2);
    AppButtonStyle style = AppButtonStyle::quiet();
    style.size = ButtonSize::sm;
    for (int i = 0; i < int(VideoStore::speedValues.size()); ++i) {
        auto *button = new AppButton(speedText(VideoStore::speedValues[std::size_t(i)]), style, this);
        button->setFont(Typography::numeric(Typography::label()));
        // Like the row it opens from, the popover never takes the window's keys.
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
        m_rows.append(button);
        connect(button, &QAbstractButton::clicked, this, [this, i] {
            if (m_videoStore)
                m_videoStore->setSpeedLevel(i);
            // Sent even when the row was already current, so a pop-up listening to it closes on
            // every pick.
            Q_EMIT selected();
        });
    }
    setFixedWidth(110);
    if (videoStore)
        connect(videoStore, &VideoStore::speedLevelChanged, this, &PlayerSpeedOptions::refresh);
    refresh();
}

int PlayerSpeedOptions::checkedIndex() const
{
    // No row has index -1, so without a store none is checked.
    return m_videoStore ? m_videoStore->speedLevel() : -1;
}

void PlayerSpeedOptions::refresh()
{
    const int current = checkedIndex();
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setSystemImage(i == current ? QStringLiteral("checkmark") : QString());
}
