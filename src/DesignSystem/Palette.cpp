/*
 * Answers colour requests from a light/dark table in the application's resources and from tones
 * fixed in code. The first use of the table loads it, and it then stays for the life of the
 * process. Lookups by name go through `named`, which picks the variant for a scheme and falls back
 * to magenta. Accessors that depend on the scheme but take none read the shared one when called,
 * so a QColor kept by a caller does not follow a later switch.
 */
#include "DesignSystem/Palette.h"

#include "Foundation/AppLog.h"

#include <QFile>
#include <QHash>

#include <nlohmann/json.hpp>

#include <atomic>

namespace {

// A default QColor is invalid, and that marks a variant the JSON lacks or spells wrongly. Each
// scheme is judged alone: an entry with just a light colour works in light and shows magenta in
// dark.
struct AssetPair {
    QColor light;
    QColor dark;
};

// The hash keeps no order, so the listing order has its own member. The two are filled from
// separate parts of the JSON and are not matched against each other.
struct AssetTable {
    QStringList order;
    QHash<QString, AssetPair> colors;
};

// "#RRGGBB" or "#RRGGBBAA" (CSS order: alpha last).
QColor parseColor(const QString &text)
{
    if (!text.startsWith(u'#') || (text.size() != 7 && text.size() != 9))
        return {};
    bool ok = false;
    const uint value = text.mid(1).toUInt(&ok, 16);
    if (!ok)
        return {};
    if (text.size() == 7)
        return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    // With eight digits red sits in the top byte: "#0A84FF80" gives red 0x0A, green 0x84, blue
    // 0xFF and alpha 0x80, about half opaque.
    return QColor::fromRgb((value >> 24) & 0xFF, (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

AssetTable loadTable()
{
    AssetTable table;
    QFile file(QStringLiteral(":/ui/Palette.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(AppLog::general) << "palette table missing";
        return table;
    }
    const QByteArray bytes = file.readAll();
    // The final `false` turns exceptions off, so malformed JSON comes back as a discarded value
    // and ends in the warning below with an empty table.
    const auto json = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        qCWarning(AppLog::general) << "palette table unreadable";
        return table;
    }
    // `json` is const, and its `operator[]` must not be given an absent key; `contains` therefore
    // has to come first here and in the checks below.
    if (json.contains("order") && json["order"].is_array()) {
        for (const auto &name : json["order"])
            if (name.is_string())
                table.order.append(QString::fromStdString(name.get<std::string>()));
    }
    if (json.contains("colors") && json["colors"].is_object()) {
        for (const auto &[name, pair] : json["colors"].items()) {
            if (!pair.is_object())
                continue;
            AssetPair asset;
            if (pair.contains("light") && pair["light"].is_string())
                asset.light = parseColor(QString::fromStdString(pair["light"].get<std::string>()));
            if (pair.contains("dark") && pair["dark"].is_string())
                asset.dark = parseColor(QString::fromStdString(pair["dark"].get<std::string>()));
            table.colors.insert(QString::fromStdString(name), asset);
        }
    }
    return table;
}

const AssetTable &table()
{
    // A function-local static is initialised once, even with several threads calling. A failed
    // load is kept too: the table stays empty and is not read again. References into it remain
    // valid because nothing changes it afterwards.
    static const AssetTable t = loadTable();
    return t;
}

std::atomic<ColorAppearance> g_scheme{ColorAppearance::light};

QColor rgbF(double r, double g, double b, double a = 1.0)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

} // namespace

namespace Palette {

ColorAppearance currentScheme()
{
    return g_scheme.load();
}

void setCurrentScheme(ColorAppearance scheme)
{
    // Storing the scheme notifies nobody; whoever switches it must also get the widgets to
    // repaint.
    g_scheme.store(scheme);
}

const QStringList &assetNames()
{
    return table().order;
}

bool hasAsset(const QString &name, ColorAppearance scheme)
{
    const auto it = table().colors.constFind(name);
    if (it == table().colors.constEnd())
        return false;
    return scheme == ColorAppearance::dark ? it->dark.isValid() : it->light.isValid();
}

QColor named(const QString &name, ColorAppearance scheme)
{
    const auto it = table().colors.constFind(name);
    if (it != table().colors.constEnd()) {
        const QColor &c = scheme == ColorAppearance::dark ? it->dark : it->light;
        if (c.isValid())
            return c;
    }
    return QColor(255, 0, 255);
}

QColor named(const QString &name)
{
    return named(name, currentScheme());
}

QColor withOpacity(const QColor &color, double opacity)
{
    QColor c = color;
    // Multiplying keeps the colour's own transparency: alpha 0.5 with opacity 0.5 gives 0.25, not
    // 0.5.
    c.setAlphaF(float(color.alphaF() * opacity));
    return c;
}

QColor mix(const QColor &a, const QColor &b, double t)
{
    // The ends return the inputs untouched, without rounding, and a `t` outside 0 to 1 is held to
    // the nearer end.
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    auto lerp = [t](double x, double y) { return x + (y - x) * t; };
    // Blend in premultiplied form so a clear colour does not drag the hue.
    const double aa = a.alphaF(), ba = b.alphaF();
    // Each channel is weighted by its alpha, blended, then divided by the blended alpha. Clear
    // black to opaque red at 0.5 gives alpha 0.5 and red 0.5 / 0.5 = 1, a half-clear pure red;
    // blending the plain channels would give a darker red of 0.5.
    const double alpha = lerp(aa, ba);
    // Reached when both colours are fully clear; returning here avoids dividing by zero.
    if (alpha <= 0)
        return QColor(0, 0, 0, 0);
    const double r = lerp(a.redF() * aa, b.redF() * ba) / alpha;
    const double g = lerp(a.greenF() * aa, b.greenF() * ba) / alpha;
    const double bl = lerp(a.blueF() * aa, b.blueF() * ba) / alpha;
    return QColor::fromRgbF(float(r), float(g), float(bl), float(alpha));
}

QColor fromRgb(const RgbColor &color)
{
    return rgbF(color.red, color.green, color.blue);
}

// Defines one accessor per asset, looked up again on each call. The function and asset names are
// given separately because they can differ, as with `hover` and "SurfaceHover". QStringLiteral
// needs a literal, which a macro argument still is.
#define KADREL_ASSET(fn, asset)                                                                                    \
    QColor fn() { return named(QStringLiteral(asset)); }

KADREL_ASSET(surfacePanel, "SurfacePanel")
KADREL_ASSET(surfaceCard, "SurfaceCard")
KADREL_ASSET(surfaceInset, "SurfaceInset")
KADREL_ASSET(surfaceRow, "SurfaceRow")
KADREL_ASSET(rowHover, "RowHover")
KADREL_ASSET(surfaceField, "SurfaceField")
KADREL_ASSET(timelineTrack, "TimelineTrack")
KADREL_ASSET(separator, "Separator")
KADREL_ASSET(strokeStrong, "StrokeStrong")
KADREL_ASSET(fieldBorder, "FieldBorder")
KADREL_ASSET(fieldBorderHover, "FieldBorderHover")
KADREL_ASSET(textPrimary, "TextPrimary")
KADREL_ASSET(textSecondary, "TextSecondary")
KADREL_ASSET(textTertiary, "TextTertiary")
KADREL_ASSET(hover, "SurfaceHover")
KADREL_ASSET(cellHover, "CellHover")
KADREL_ASSET(placeholder, "PlaceholderText")
KADREL_ASSET(buttonFill, "ButtonFill")
KADREL_ASSET(buttonFillHover, "ButtonFillHover")
KADREL_ASSET(buttonFillPress, "ButtonFillPress")
KADREL_ASSET(buttonQuietHover, "ButtonQuietHover")
KADREL_ASSET(buttonQuietPress, "ButtonQuietPress")
KADREL_ASSET(buttonDisabledFill, "ButtonDisabledFill")
KADREL_ASSET(buttonDanger, "ButtonDanger")
KADREL_ASSET(buttonDangerSoft, "ButtonDangerSoft")
KADREL_ASSET(buttonDangerLine, "ButtonDangerLine")

#undef KADREL_ASSET

QColor canvas() { return QColor(0, 0, 0); }

// The desktop has no accent colour we can rely on, so the accent and the
// status colours are the familiar system tones, a little brighter in dark.
QColor active(ColorAppearance scheme)
{
    return scheme == ColorAppearance::dark ? QColor(0x0A, 0x84, 0xFF) : QColor(0x00, 0x7A, 0xFF);
}
QColor success(ColorAppearance scheme)
{
    return scheme == ColorAppearance::dark ? QColor(0x30, 0xD1, 0x58) : QColor(0x28, 0xA7, 0x45);
}
QColor warning(ColorAppearance scheme)
{
    return scheme == ColorAppearance::dark ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xF0, 0x8C, 0x00);
}
QColor danger(ColorAppearance scheme)
{
    return scheme == ColorAppearance::dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xFF, 0x3B, 0x30);
}

QColor active() { return active(currentScheme()); }
QColor activeSoft() { return withOpacity(active(), 0.14); }
QColor buttonDangerFill() { return rgbF(0.835, 0.22, 0.306); }
QColor buttonSheenLight() { return rgbF(1, 1, 1, 0.2); }
QColor buttonSheenDark() { return rgbF(1, 1, 1, 0.12); }
QColor buttonPrimaryHover() { return rgbF(1, 1, 1, 0.12); }
QColor buttonPrimaryPress() { return rgbF(0, 0, 0, 0.15); }
QColor success() { return success(currentScheme()); }
QColor warning() { return warning(currentScheme()); }
// Derived from `warning`, so a change to that tone moves this one as well.
QColor editing() { return warning(currentScheme()); }
QColor danger() { return danger(currentScheme()); }
QColor dangerSoft() { return withOpacity(danger(), 0.18); }

QColor selection(ColorAppearance scheme)
{
    // The accent tones are opaque, so the factor becomes the alpha of the result; the same holds
    // for the two tints below.
    return withOpacity(active(scheme), scheme == ColorAppearance::dark ? 0.32 : 0.18);
}
QColor rowSelection(ColorAppearance scheme)
{
    return withOpacity(active(scheme), scheme == ColorAppearance::dark ? 0.22 : 0.13);
}
QColor fieldFocusRing(ColorAppearance scheme)
{
    return withOpacity(active(scheme), scheme == ColorAppearance::dark ? 0.24 : 0.16);
}

} // namespace Palette
