#pragma once

#include <QIcon>
#include <QString>

// The application's own icon: a film strip cut by a blade in a rounded square.
// The same SVG is compiled in and installed to the hicolor icon theme as
// "kadrel" (the Icon of the .desktop file), so the launcher, the window list
// and the windows show one picture.
class ApplicationIcon
{
public:
    // The compiled-in SVG.
    static QString resourcePath() { return QStringLiteral(":/ui/app/kadrel.svg"); }
    // The name under which it is installed to the icon theme.
    static QString themeName() { return QStringLiteral("kadrel"); }

    static QIcon icon();
    // Makes it the icon of every window of the application.
    static void install();
};
