#pragma once

#include "DesignSystem/MotionAnimator.h"
#include "DesignSystem/SymbolCrossFade.h"

#include <QAbstractButton>

// The play/pause button: a large symbol framed to 24 × 24, in the accent
// colour while hovered, with a 2-point accent ring 3 points outside it while
// it has keyboard focus, and at 40 % opacity while disabled. Hover and focus
// changes ease in with the button motion (at once under reduce motion); the
// play and pause symbols cross-fade.
class PlayIconButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit PlayIconButton(QWidget *parent = nullptr);

    // "play.fill" or "pause.fill".
    void setSymbol(const QString &symbol);
    QString symbol() const { return m_fade.symbol(); }
    bool isHovering() const { return m_hovering; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    SymbolCrossFade m_fade{this};
    bool m_hovering = false;
    MotionAnimator m_hoverAnim;
    MotionAnimator m_focusAnim;
};
