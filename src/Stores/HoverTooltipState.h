#pragma once

#include "Stores/SaveDelayTimer.h"

#include <QObject>

#include <chrono>
#include <memory>

// When a hover tooltip that the pointer may move onto is shown. Resting on
// the anchor shows it after a short delay; leaving the anchor hides it after
// a shorter one unless the pointer has reached the tooltip by then; leaving
// the tooltip while off the anchor hides it at once.
//
// States: hidden; waiting to show (anchor hovered, show delay pending);
// shown; waiting to hide (anchor left, hide delay pending). Only the latest
// anchor event can still change the visibility after its delay: each one
// replaces the pending delay. Interface thread only; the delay is injectable
// so tests drive it by hand.
class HoverTooltipState : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds showDelay{200};
    static constexpr std::chrono::milliseconds hideDelay{100};

    // Without a timer a precise single-shot QTimer is used.
    explicit HoverTooltipState(std::unique_ptr<SaveDelayTimer> timer = {}, QObject *parent = nullptr);
    ~HoverTooltipState() override;

    bool isVisible() const { return m_visible; }
    bool isAnchorHovered() const { return m_anchorHovered; }
    bool hasPendingDelay() const { return m_timer->isActive(); }

    // The pointer entered (true) or left (false) the anchor.
    void setAnchorHovered(bool hovering);
    // The pointer entered (true) or left (false) the tooltip.
    void setTooltipHovered(bool hovering);
    // The anchor went away: the pending delay is dropped, the hover flags
    // cleared and the tooltip hidden, so the next showing starts afresh.
    void cancel();

Q_SIGNALS:
    // Only on a real change.
    void visibleChanged(bool visible);

private:
    void setVisible(bool visible);

    std::unique_ptr<SaveDelayTimer> m_timer;
    bool m_visible = false;
    bool m_anchorHovered = false;
    bool m_tooltipHovered = false;
};
