/*
 * Shows a centred icon, title, optional message and buttons from one Config. The constructor
 * creates the labels and the button row once; rebuild() then fills in the texts and recreates the
 * buttons, and ends with restyle() for the icon, colours and fonts. setConfig() goes through the
 * whole chain, while a palette change needs restyle() alone.
 */
#include "DesignSystem/Components/StatusView.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

StatusView::StatusView(QWidget *parent) : StatusView(Config(), parent)
{
}

StatusView::StatusView(Config config, QWidget *parent) : QWidget(parent), m_config(std::move(config))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 24, 12, 24);
    layout->setSpacing(8);

    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_message = new QLabel(this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_buttonRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_buttonRow);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(8);

    // This stretch and the equal one at the end share the spare height, which centres the content
    // vertically.
    layout->addStretch(1);
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    layout->addWidget(m_message);
    layout->addWidget(m_buttonRow, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    rebuild();
}

void StatusView::setConfig(Config config)
{
    m_config = std::move(config);
    rebuild();
}

void StatusView::rebuild()
{
    m_title->setText(m_config.title);
    // A hidden label takes no space in the layout, so the title and the buttons close up when
    // there is no message.
    m_message->setVisible(m_config.message.has_value());
    m_message->setText(m_config.message.value_or(QString()));

    // Buttons are replaced on every rebuild, even for an equal config, so pointers from
    // primaryButton() and secondaryButton() must be fetched again after setConfig().
    delete m_primary;
    delete m_secondary;
    m_primary = nullptr;
    m_secondary = nullptr;
    // The title counts as given once the optional holds a value, even an empty string.
    const bool hasPrimary = m_config.actionTitle && m_config.action;
    if (hasPrimary) {
        auto *row = static_cast<QHBoxLayout *>(m_buttonRow->layout());
        // Added before the primary button because the row places its widgets in the order of
        // insertion.
        if (m_config.secondaryActionTitle && m_config.secondaryAction) {
            AppButtonStyle style{ButtonVariant::secondary, ButtonSize::lg, ButtonShape::text, DangerTone::quiet, {}};
            m_secondary = new AppButton(*m_config.secondaryActionTitle, style, m_buttonRow);
            connect(m_secondary, &QAbstractButton::clicked, this, [this] {
                if (m_config.secondaryAction)
                    m_config.secondaryAction();
            });
            row->addWidget(m_secondary);
        }
        AppButtonStyle style{ButtonVariant::primary, ButtonSize::lg, ButtonShape::text, DangerTone::quiet, {}};
        m_primary = new AppButton(*m_config.actionTitle, style, m_buttonRow);
        // The action is read from m_config at the click and not copied into the connection.
        connect(m_primary, &QAbstractButton::clicked, this, [this] {
            if (m_config.action)
                m_config.action();
        });
        row->addWidget(m_primary);
    }
    // Hiding the row also removes its top margin and the layout spacing above it.
    m_buttonRow->setVisible(hasPrimary);
    restyle();
}

void StatusView::restyle()
{
    // The fallback is looked up on each call, so it follows the appearance; a tint from the config
    // stays as given.
    const QColor tint = m_config.tint.value_or(Palette::textSecondary());
    const qreal dpr = devicePixelRatioF();
    m_icon->setPixmap(AppIcons::tinted(m_config.systemImage, m_config.iconSize, tint, dpr));
    m_icon->setFixedHeight(int(m_config.iconSize));
    m_icon->setVisible(!m_config.systemImage.isEmpty());

    Foreground::set(m_title, Palette::textPrimary());
    m_title->setFont(Typography::title());

    Foreground::set(m_message, Palette::textSecondary());
    m_message->setFont(Typography::caption());
}

void StatusView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ApplicationPaletteChange)
        restyle();
    QWidget::changeEvent(event);
}
