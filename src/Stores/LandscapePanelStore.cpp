/*
 * Holds a single value for the folded card, so folding one card unfolds the other without further
 * code; every change goes through setCollapsed(), which alone emits the signal.
 */
#include "Stores/LandscapePanelStore.h"

LandscapePanelStore::LandscapePanelStore(QObject *parent)
    : QObject(parent)
{
}

void LandscapePanelStore::setCollapsed(CollapsedPanel panel)
{
    if (m_collapsed == panel)
        return;
    m_collapsed = panel;
    Q_EMIT collapsedChanged();
}

void LandscapePanelStore::togglePrimary()
{
    setCollapsed(m_collapsed == CollapsedPanel::primary ? CollapsedPanel::none : CollapsedPanel::primary);
}

void LandscapePanelStore::togglePoi()
{
    setCollapsed(m_collapsed == CollapsedPanel::poi ? CollapsedPanel::none : CollapsedPanel::poi);
}

void LandscapePanelStore::reset()
{
    setCollapsed(CollapsedPanel::none);
}
