#pragma once

class QWidget;

// A view that widens the area counting as inside the text field being
// edited within it: a click anywhere on `textEditingRegionView()` keeps the
// editing going.
class TextEditingRegionProviding
{
public:
    virtual ~TextEditingRegionProviding() = default;
    virtual QWidget *textEditingRegionView() = 0;
};
