/*
 * Tells auxiliary windows by their object names, so a window without a name is never a root.
 */
#include "Desktop/AuxiliaryWindow.h"

#include <QWidget>

namespace AuxiliaryWindow {

const QSet<QString> &ids()
{
    static const QSet<QString> set{settingsId, helpId, tutorialId, volcengineGuideId};
    return set;
}

bool isRoot(const QWidget *window)
{
    return window && !window->objectName().isEmpty() && ids().contains(window->objectName());
}

bool isAuxiliary(const QWidget *window)
{
    if (!window)
        return false;
    if (isRoot(window))
        return true;
    // Each step climbs to the parent's window, so a dialog opened from another dialog is traced
    // too.
    if (window->isWindow() && window->parentWidget())
        return isAuxiliary(window->parentWidget()->window());
    return false;
}

} // namespace AuxiliaryWindow
