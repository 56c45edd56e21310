#include "Stores/HoverTooltipState.h"

#include "Stores/QtSaveDelayTimer.h"

HoverTooltipState::HoverTooltipState(std::unique_ptr<SaveDelayTimer> timer, QObject *parent)
    : QObject(parent)
    , m_timer(timer ? std::move(timer) : std::make_unique<QtSaveDelayTimer>())
{
}

HoverTooltipState::~HoverTooltipState()
{
    m_timer->stop();
}

void HoverTooltipState::setAnchorHovered(bool hovering)
{
    m_anchorHovered = hovering;
    m_timer->stop();
    if (hovering) {
        m_timer->start(showDelay, [this] { setVisible(true); });
    } else {
        m_timer->start(hideDelay, [this] {
            // The pointer reached the tooltip in time: it stays.
            if (!m_tooltipHovered)
                setVisible(false);
        });
    }
}

void HoverTooltipState::setTooltipHovered(bool hovering)
{
    m_tooltipHovered = hovering;
    // Off both the anchor and the tooltip: gone at once. A pending delay runs
    // on; it can only confirm the same state.
    if (!hovering && !m_anchorHovered)
        setVisible(false);
}

void HoverTooltipState::cancel()
{
    m_timer->stop();
    m_anchorHovered = false;
    m_tooltipHovered = false;
    setVisible(false);
}

void HoverTooltipState::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    Q_EMIT visibleChanged(visible);
}
