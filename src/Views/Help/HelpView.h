#pragma once

#include "Views/Help/HelpContentView.h"

#include <QScrollArea>

// The content of the help window: the shortcut reference with its title and
// tutorial button, 24 points in from every edge, in a vertical scroll area on
// the panel surface; at least 560 × 560.
class HelpView : public QScrollArea
{
    Q_OBJECT

public:
    HelpView(ConfigStore *configStore, HelpContentView::WindowOpener openWindow, QWidget *parent = nullptr);

    HelpContentView *content() const { return m_content; }

private:
    HelpContentView *m_content = nullptr;
};
