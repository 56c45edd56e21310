#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

// Symbols of the interface. A name is either one of the symbol names the
// components use ("chevron.down", "eye", "xmark.circle.fill", ...), mapped to
// a freedesktop icon name, or a freedesktop name itself ("document-open-symbolic").
// Our own SVGs under ":/ui/icons/<name>.svg" win over the theme; the Adwaita
// theme is the fallback when the desktop names none. Symbolic icons are drawn
// as a single-colour mask in the colour the caller gives.
namespace AppIcons {

// Every symbol name the table maps, sorted. Each symbol the interface names is
// one of these, so that none is left to the theme by chance (an unmapped name
// draws nothing).
QStringList symbols();
// The freedesktop (or own) icon name for a symbol name; other names unchanged.
QString iconName(const QString &symbol);
// The icon for a symbol or icon name; a null icon when none exists.
QIcon icon(const QString &symbol);
bool exists(const QString &symbol);
// The symbol in `color`, `size` logical pixels square, for device pixel ratio `dpr`.
QPixmap tinted(const QString &symbol, double size, const QColor &color, qreal dpr = 1.0);
// Paints the tinted symbol centred in `rect` at `size` logical pixels.
void paint(QPainter &painter, const QRectF &rect, const QString &symbol, double size, const QColor &color);

} // namespace AppIcons
