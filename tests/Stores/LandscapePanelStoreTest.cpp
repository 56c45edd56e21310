// Folding the landscape side cards: at most one folded, toggles always
// change the state, and a reset notifies only when something was folded.
#include "Stores/LandscapePanelStore.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using Panel = LandscapePanelStore::CollapsedPanel;

TEST(LandscapePanelStore, TogglesFoldOneCardAtATimeAndResetUnfolds)
{
    LandscapePanelStore store;
    QSignalSpy changes(&store, &LandscapePanelStore::collapsedChanged);
    EXPECT_EQ(store.collapsed(), Panel::none);

    store.reset(); // nothing folded: no notification
    EXPECT_EQ(changes.count(), 0);

    store.togglePrimary();
    EXPECT_EQ(store.collapsed(), Panel::primary);
    EXPECT_FALSE(store.isPrimaryExpanded());
    EXPECT_TRUE(store.isPoiExpanded());

    // Folding the other card unfolds the first.
    store.togglePoi();
    EXPECT_EQ(store.collapsed(), Panel::poi);
    EXPECT_TRUE(store.isPrimaryExpanded());
    EXPECT_FALSE(store.isPoiExpanded());

    store.togglePoi();
    EXPECT_EQ(store.collapsed(), Panel::none);
    EXPECT_EQ(changes.count(), 3);

    store.setCollapsed(Panel::primary);
    store.setCollapsed(Panel::primary);
    EXPECT_EQ(changes.count(), 4);
    store.reset();
    EXPECT_EQ(store.collapsed(), Panel::none);
    EXPECT_EQ(changes.count(), 5);
}
