#pragma once

#include "DesignSystem/MotionAnimator.h"
#include "Localization/L10nKeys/L10nKey.h"

#include <QWidget>

#include <optional>

class QTimer;

// A stepper cell ("minus" or "plus") that steps once when pressed and, held,
// repeats: the first repeat 0.45 s after the press (a 0.38 s delay, then the
// 0.07 s interval), then every 0.07 s until release. Reaching a bound does
// not stop a held repeat. Disabled, it shows at opacity 0.4 and takes no
// hover or press.
class RepeatStepButton : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kInitialDelayMs = 380;
    static constexpr int kRepeatIntervalMs = 70;

    RepeatStepButton(const QString &symbol, const L10nKey &accessibilityKey, QWidget *parent = nullptr);

    bool isStepEnabled() const { return m_enabled; }
    void setStepEnabled(bool enabled);
    bool isHovering() const { return m_hovering; }
    bool isRepeating() const;

    void refreshTexts();

Q_SIGNALS:
    void stepped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void startRepeating();
    void stopRepeating();

    QString m_symbol;
    L10nKey m_key;
    bool m_enabled = true;
    bool m_hovering = false;
    bool m_pressing = false;
    QTimer *m_initialDelay = nullptr;
    QTimer *m_repeat = nullptr;
    MotionAnimator m_hoverAnim;
    MotionAnimator m_pressAnim;
};
