/*
 * Centres a SpinnerAnimation child in the widget and sizes it to the shorter side, so the spokes
 * stay round in an oblong widget; colour is looked up on every paint.
 */
#include "DesignSystem/Components/ActivitySpinner.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/SpinnerAnimation.h"

#include <QPainter>

#include <algorithm>

ActivitySpinner::ActivitySpinner(int side, QWidget *parent)
    : QWidget(parent)
    , m_side(side)
    , m_animation(new SpinnerAnimation(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Wanted from the start and never withdrawn.
    m_animation->setWanted(true);
}

bool ActivitySpinner::isSpinning() const
{
    return m_animation->isTurning();
}

void ActivitySpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    m_animation->paint(p, QRectF(rect()).center(), std::min(width(), height()), Palette::textSecondary());
}
