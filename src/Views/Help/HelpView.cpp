/*
 * Puts the full, non-embedded shortcut reference on a page widget with margins and makes that page
 * the content of a scroll area.
 */
#include "Views/Help/HelpView.h"

#include "DesignSystem/AppSurface.h"

#include <QVBoxLayout>

HelpView::HelpView(ConfigStore *configStore, HelpContentView::WindowOpener openWindow, QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("helpView"));
    // Whole on an 800 × 600 screen, with the window's frame.
    setMinimumSize(560, 520);
    setFrameShape(QFrame::NoFrame);
    // The page follows the viewport's width; with the horizontal scroll bar off, anything wider
    // could not be reached.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *page = new QWidget();
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    m_content = new HelpContentView(configStore, std::move(openWindow), false, page);
    layout->addWidget(m_content);
    setWidget(page);
    AppSurface::appSurfaceBackground(this);
}
