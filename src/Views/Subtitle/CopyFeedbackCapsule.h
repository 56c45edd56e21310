#pragma once

#include "DesignSystem/MotionAnimator.h"

#include <QPointer>
#include <QWidget>

// The short confirmation of a copy: the message in a capsule over the top of
// the control it belongs to (its anchor), 4 points down, centred on it. It
// floats in the anchor's window so that a narrow toolbar never clips it, never
// takes a click, fades in with Motion.overlayIn and out with Motion.overlayOut
// (at once under reduce motion), and goes away with its anchor.
class CopyFeedbackCapsule : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTopOffset = 4;
    static constexpr int kHorizontalPadding = 10;
    static constexpr int kVerticalPadding = 6;

    explicit CopyFeedbackCapsule(QWidget *anchor);

    // Shows `message` at once in place of any message shown now.
    void present(const QString &message);
    // Fades the capsule out (nothing happens when none is shown).
    void dismiss();

    QString message() const { return m_message; }
    // Shown, or on its way in; false once dismissed.
    bool isPresented() const { return m_presented; }
    // The current opacity, 0 to 1.
    double presence() const { return m_presence.value(); }

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QPointer<QWidget> m_anchor;
    QString m_message;
    bool m_presented = false;
    MotionAnimator m_presence;
};
