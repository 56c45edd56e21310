#pragma once

#include "DesignSystem/MotionAnimator.h"
#include "Stores/ToastKind.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class ToastStore;

// The transient message of the ToastStore as a capsule near the top centre,
// 56 px down, with an icon and colour by kind. A message too long for the
// view wraps (between words, or inside a word too long for a line) so that
// the capsule stays 16 px inside both edges. It covers its parent and never
// takes a click: every mouse event goes through to the content beneath. A new
// message slides down and fades in, a cleared one slides up and fades out
// (Motion.overlayIn; at once under reduce motion); a replaced message stays in
// place.
class ToastView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTopOffset = 56;

    explicit ToastView(ToastStore *store, QWidget *parent);

    // The capsule's rectangle at rest (in this widget), for the current text,
    // and the rectangle its lines of text take.
    QRectF capsuleRect() const;
    QRectF textRect() const;
    // Whether a capsule is drawn now (shown or animating out).
    bool isShowingCapsule() const;
    QString shownText() const { return m_text; }
    ToastKind shownKind() const { return m_kind; }

    static QString iconName(ToastKind kind);
    static QColor iconColor(ToastKind kind);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();
    void followParent();
    double textWidthLimit() const;

    QPointer<ToastStore> m_store;
    QString m_text;
    ToastKind m_kind = ToastKind::info;
    bool m_present = false;
    MotionAnimator m_presence; // 0 hidden .. 1 shown
};
