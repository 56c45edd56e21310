/*
 * Cross-fades two symbols by driving a progress value from 0 to 1. A non-empty `m_previous` marks
 * a running fade; the progress handler clears it at 1, and `paint` uses it to choose between one
 * symbol and two.
 */
#include "DesignSystem/SymbolCrossFade.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Motion.h"
#include "DesignSystem/MotionSupport.h"

#include <QPainter>
#include <QWidget>

SymbolCrossFade::SymbolCrossFade(QWidget *owner)
    : QObject(owner)
    , m_owner(owner)
{
    connect(&m_progress, &MotionAnimator::valueChanged, this, [this](double value) {
        if (value >= 1.0 && !m_previous.isEmpty()) {
            m_previous.clear();
            Q_EMIT settled();
        }
        m_owner->update();
    });
}

void SymbolCrossFade::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    const QString shown = m_symbol;
    m_symbol = symbol;
    // Nothing to fade from, nobody to see it, or motion reduced: swap at once.
    if (shown.isEmpty() || symbol.isEmpty() || !m_owner->isVisible() || MotionSupport::reduceMotion()) {
        // Cleared before the jump, so the progress handler finds no fade to end and `settled` goes
        // out just once.
        m_previous.clear();
        m_progress.jumpTo(1.0);
        m_owner->update();
        Q_EMIT settled();
        return;
    }
    m_previous = shown;
    // Progress usually rests at 1 after the last change, and `animateTo(1.0)` would then return at
    // once, leaving the old symbol in place.
    m_progress.jumpTo(0.0);
    m_progress.animateTo(1.0, Motion::highlight());
}

void SymbolCrossFade::paint(QPainter &painter, const QRectF &rect, double size, const QColor &color) const
{
    if (m_previous.isEmpty()) {
        AppIcons::paint(painter, rect, m_symbol, size, color);
        return;
    }
    const double t = m_progress.value();
    const double opacity = painter.opacity();
    painter.setOpacity(opacity * (1.0 - t));
    AppIcons::paint(painter, rect, m_previous, size, color);
    painter.setOpacity(opacity * t);
    AppIcons::paint(painter, rect, m_symbol, size, color);
    painter.setOpacity(opacity);
}
