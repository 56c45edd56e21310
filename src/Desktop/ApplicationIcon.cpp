#include "Desktop/ApplicationIcon.h"

#include <QApplication>

QIcon ApplicationIcon::icon()
{
    // Always the compiled-in file, not the theme's "kadrel": a build run from
    // its build folder has nothing installed, and an installed icon of another
    // version must not stand in for ours.
    return QIcon(resourcePath());
}

void ApplicationIcon::install()
{
    QApplication::setWindowIcon(icon());
}
