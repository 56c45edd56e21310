#include "Views/App/BackgroundTaskIndicator.h"

#include "DesignSystem/Components/TintedCapsuleButton.h"
#include "DesignSystem/Motion.h"
#include "DesignSystem/MotionAnimator.h"
#include "DesignSystem/Palette.h"

#include <QEvent>
#include <QHBoxLayout>

BackgroundTaskIndicator::BackgroundTaskIndicator(BackgroundTasks *tasks, QWidget *parent)
    : QWidget(parent)
    , m_tasks(tasks)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
    if (m_tasks)
        connect(m_tasks, &BackgroundTasks::changed, this, &BackgroundTaskIndicator::rebuild);
    rebuild();
    // Hidden while empty, so the header keeps no gap for it.
    setHidden(m_shown.isEmpty());
}

QList<TintedCapsuleButton *> BackgroundTaskIndicator::capsules() const
{
    QList<TintedCapsuleButton *> shown;
    for (int i = 0; i < m_row->count(); ++i)
        if (auto *button = qobject_cast<TintedCapsuleButton *>(m_row->itemAt(i)->widget()))
            shown.append(button);
    return shown;
}

void BackgroundTaskIndicator::fadeIn(TintedCapsuleButton *button)
{
    // A task that starts (or whose window goes away) eases its capsule in;
    // under reduce motion it is simply there.
    auto *fade = new MotionAnimator(button);
    connect(fade, &MotionAnimator::valueChanged, button, &TintedCapsuleButton::setContentOpacity);
    fade->jumpTo(0);
    button->setContentOpacity(0);
    fade->animateTo(1, Motion::highlight());
}

void BackgroundTaskIndicator::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_shown.clear(); // the texts are made again in the new language
        rebuild();
    }
    QWidget::changeEvent(event);
}

void BackgroundTaskIndicator::rebuild()
{
    const QList<BackgroundTasks::Capsule> wanted = m_tasks ? m_tasks->capsules() : QList<BackgroundTasks::Capsule>{};
    if (wanted == m_shown)
        return;
    const auto kindsOf = [](const QList<BackgroundTasks::Capsule> &capsules) {
        QList<BackgroundTasks::Kind> kinds;
        for (const BackgroundTasks::Capsule &capsule : capsules)
            kinds.append(capsule.kind);
        return kinds;
    };
    const QList<BackgroundTasks::Kind> before = kindsOf(m_shown);
    m_shown = wanted;

    // Progress reports only change the texts: the capsules stay (and keep easing in).
    if (before == kindsOf(wanted)) {
        const QList<TintedCapsuleButton *> buttons = capsules();
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            buttons.at(i)->setText(wanted.at(i).text);
            buttons.at(i)->setToolTip(wanted.at(i).help);
        }
        return;
    }

    while (QLayoutItem *item = m_row->takeAt(0)) {
        // Later: the press of a capsule may be what made it go.
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    for (const BackgroundTasks::Capsule &capsule : wanted) {
        auto *button = new TintedCapsuleButton(this);
        button->setSystemImage(capsule.systemImage);
        button->setText(capsule.text);
        button->setToolTip(capsule.help);
        button->setTint([] { return Palette::active(); });
        // Space and Return belong to the player.
        button->setFocusPolicy(Qt::NoFocus);
        const BackgroundTasks::Kind kind = capsule.kind;
        connect(button, &QAbstractButton::clicked, this, [this, kind] { m_tasks->reveal(kind); });
        m_row->addWidget(button);
        if (!before.contains(kind))
            fadeIn(button);
    }
    setHidden(wanted.isEmpty());
}
