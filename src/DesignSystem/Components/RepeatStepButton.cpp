/*
 * Emits stepped once on a press and then from a timer while the button is held. A single-shot
 * delay starts the repeating timer, and release, leaving while enabled, or hiding stops both.
 * Flags record the hover and press state at once, while two animators fade the background and
 * request repaints.
 */
#include "DesignSystem/Components/RepeatStepButton.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Motion.h"
#include "DesignSystem/Palette.h"
#include "Localization/L10n.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

RepeatStepButton::RepeatStepButton(const QString &symbol, const L10nKey &accessibilityKey, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_key(accessibilityKey)
{
    setFixedSize(26, 28);
    setAttribute(Qt::WA_Hover);
    m_initialDelay = new QTimer(this);
    m_initialDelay->setSingleShot(true);
    m_initialDelay->setInterval(kInitialDelayMs);
    m_repeat = new QTimer(this);
    m_repeat->setInterval(kRepeatIntervalMs);
    // The delay only schedules the repeating timer; its first tick is the
    // second step.
    connect(m_initialDelay, &QTimer::timeout, m_repeat, qOverload<>(&QTimer::start));
    connect(m_repeat, &QTimer::timeout, this, &RepeatStepButton::stepped);
    connect(&m_hoverAnim, &MotionAnimator::valueChanged, this, [this] { update(); });
    connect(&m_pressAnim, &MotionAnimator::valueChanged, this, [this] { update(); });
    refreshTexts();
}

void RepeatStepButton::refreshTexts()
{
    // Both texts are copies taken now, so a changed translation shows only after another call.
    setToolTip(L10n::text(m_key));
    setAccessibleName(L10n::text(m_key));
}

bool RepeatStepButton::isRepeating() const
{
    return m_initialDelay->isActive() || m_repeat->isActive();
}

void RepeatStepButton::setStepEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    // Hover is cleared because a disabled button shows none; it returns with the next enter event.
    // The timers are left alone, so a held repeat goes on.
    if (!enabled) {
        m_hovering = false;
        m_hoverAnim.jumpTo(0);
    }
    update();
}

void RepeatStepButton::startRepeating()
{
    // Stopping both timers first makes every hold begin with the full delay.
    stopRepeating();
    m_initialDelay->start();
}

void RepeatStepButton::stopRepeating()
{
    m_initialDelay->stop();
    m_repeat->stop();
}

void RepeatStepButton::enterEvent(QEnterEvent *event)
{
    if (m_enabled) {
        m_hovering = true;
        m_hoverAnim.animateTo(1, Motion::highlight());
    }
    QWidget::enterEvent(event);
}

void RepeatStepButton::leaveEvent(QEvent *event)
{
    if (m_enabled) {
        m_hovering = false;
        m_pressing = false;
        m_hoverAnim.animateTo(0, Motion::highlight());
        m_pressAnim.animateTo(0, Motion::press());
        stopRepeating();
    }
    QWidget::leaveEvent(event);
}

void RepeatStepButton::mousePressEvent(QMouseEvent *event)
{
    // QWidget's default double-click handler also calls mousePressEvent, so quick clicks each
    // step. A hold released after 500 ms steps twice, at 0 and about 450 ms.
    if (event->button() == Qt::LeftButton && m_enabled && !m_pressing) {
        m_pressing = true;
        m_pressAnim.animateTo(1, Motion::press());
        Q_EMIT stepped();
        startRepeating();
    }
    event->accept();
}

void RepeatStepButton::mouseReleaseEvent(QMouseEvent *event)
{
    // There is no enabled check here: the button may have been disabled during the hold, and the
    // release must still end the repeat.
    m_pressing = false;
    m_pressAnim.animateTo(0, Motion::press());
    stopRepeating();
    event->accept();
}

void RepeatStepButton::hideEvent(QHideEvent *event)
{
    // A hidden widget may get no release, and without this the timer would go on stepping.
    m_pressing = false;
    stopRepeating();
    QWidget::hideEvent(event);
}

void RepeatStepButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor icon;
    if (!m_enabled) {
        p.setOpacity(0.4);
        icon = Palette::textTertiary();
    } else {
        const double press = m_pressAnim.value();
        const double hover = m_hoverAnim.value();
        // The press fill replaces the hover fill instead of blending with it. Fills follow the
        // animated values, while the icon colour switches at once with the flags.
        if (press > 0)
            p.fillRect(rect(), Palette::withOpacity(Palette::activeSoft(), press));
        else if (hover > 0)
            p.fillRect(rect(), Palette::withOpacity(Palette::cellHover(), hover));
        icon = m_pressing ? Palette::active() : (m_hovering ? Palette::textPrimary() : Palette::textSecondary());
    }
    AppIcons::paint(p, rect(), m_symbol, 10, icon);
}
