#pragma once

#include "Models/ColorAppearance.h"
#include "Models/RgbColor.h"

#include <QColor>
#include <QString>
#include <QStringList>

// The application's named colours. Asset colours come in a light and a dark
// variant from the compiled-in table ":/ui/Palette.json"; the accessors without
// a scheme argument answer for the current appearance (`currentScheme()`), so a
// widget that reads them while painting follows a light/dark switch on its next
// repaint. Interface thread only (the table itself is loaded once, thread-safely).
namespace Palette {

// The appearance the accessors answer for; kept by AppearanceTheme.
ColorAppearance currentScheme();
void setCurrentScheme(ColorAppearance scheme);

// The 26 asset names, in table order ("SurfacePanel" ... "ButtonDangerLine").
const QStringList &assetNames();
// Whether the table holds `name` for `scheme`.
bool hasAsset(const QString &name, ColorAppearance scheme);
// An asset colour by name; opaque magenta for a name the table lacks, so a
// missing asset is obvious on screen.
QColor named(const QString &name, ColorAppearance scheme);
QColor named(const QString &name);

// The colour with its alpha multiplied by `opacity`.
QColor withOpacity(const QColor &color, double opacity);
// `a` blended towards `b` by `t` (0 gives a, 1 gives b), in premultiplied form
// so a clear colour does not drag the hue; state animations use it.
QColor mix(const QColor &a, const QColor &b, double t);
// An sRGB colour of the core models as a QColor (opacity 1).
QColor fromRgb(const RgbColor &color);

// Asset colours (current scheme).
QColor surfacePanel();
QColor surfaceCard();
QColor surfaceInset();
QColor surfaceRow();
QColor rowHover();
QColor surfaceField();
QColor timelineTrack();
QColor separator();
QColor strokeStrong();
QColor fieldBorder();
QColor fieldBorderHover();
QColor textPrimary();
QColor textSecondary();
QColor textTertiary();
QColor hover();
QColor cellHover();
QColor placeholder();
QColor buttonFill();
QColor buttonFillHover();
QColor buttonFillPress();
QColor buttonQuietHover();
QColor buttonQuietPress();
QColor buttonDisabledFill();
QColor buttonDanger();
QColor buttonDangerSoft();
QColor buttonDangerLine();

// Computed colours. The "system" colours (accent, green, orange, red) have a
// light and a dark tone like the desktop's; the others are fixed.
QColor canvas();            // opaque black
QColor active();            // the accent colour
QColor activeSoft();        // active at 0.14
QColor buttonDangerFill();  // sRGB (0.835, 0.22, 0.306)
QColor buttonSheenLight();  // white at 0.2
QColor buttonSheenDark();   // white at 0.12
QColor buttonPrimaryHover();// white at 0.12
QColor buttonPrimaryPress();// black at 0.15
QColor success();
QColor warning();
QColor editing();           // same orange as warning, a token of its own
QColor danger();
QColor dangerSoft();        // danger at 0.18

// The same computed colours for an explicit scheme.
QColor active(ColorAppearance scheme);
QColor success(ColorAppearance scheme);
QColor warning(ColorAppearance scheme);
QColor danger(ColorAppearance scheme);

// Scheme-dependent accent tints (active at 0.32/0.18, 0.22/0.13, 0.24/0.16
// for dark/light).
QColor selection(ColorAppearance scheme);
QColor rowSelection(ColorAppearance scheme);
QColor fieldFocusRing(ColorAppearance scheme);

} // namespace Palette
