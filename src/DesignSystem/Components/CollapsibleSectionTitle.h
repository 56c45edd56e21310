#pragma once

#include "DesignSystem/MotionAnimation.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <optional>

class FocusRingOverlay;

// The clickable header of a foldable section: a chevron (down when expanded,
// right when collapsed) and the title. It does not own the expanded state:
// pressing it calls `action` with the animation to use for the change
// (Motion.toggleIn when opening, Motion.toggleOut when closing, none under
// reduce motion); the caller flips its state and then calls setExpanded.
class CollapsibleSectionTitle : public QAbstractButton
{
    Q_OBJECT

public:
    using Action = std::function<void(const std::optional<MotionAnimation> &animation)>;

    explicit CollapsibleSectionTitle(const QString &title = {}, bool isExpanded = true, QWidget *parent = nullptr);

    QString title() const { return text(); }
    void setTitle(const QString &title);
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    void setAction(Action action) { m_action = std::move(action); }

    bool isHovering() const { return m_hovering; }
    // The chevron's symbol name for the current state.
    QString chevronSymbol() const;
    // The tooltip and the spoken value in the active language.
    QString helpText() const;
    QString accessibilityValue() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // Also emitted on press, after `action`.
    void toggleRequested(bool expanding, const std::optional<MotionAnimation> &animation);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void nextCheckState() override {}
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    void refreshTexts();
    void trigger();

    bool m_expanded;
    bool m_hovering = false;
    bool m_keyboardFocus = false;
    Action m_action;
    QPointer<FocusRingOverlay> m_ring;
};
