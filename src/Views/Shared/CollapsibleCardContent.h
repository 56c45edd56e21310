#pragma once

// A list that can sit in a card of the landscape side column. While it shares
// that column with the points of interest its title folds it through the
// landscape panel store; elsewhere it keeps a plain title and never folds.
// The editor tells it which applies whenever it places it.
class CollapsibleCardContent
{
public:
    virtual ~CollapsibleCardContent() = default;
    virtual void setCollapsible(bool collapsible) = 0;
};
