#include "DesignSystem/Typography.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QtGlobal>

#include <cmath>

namespace Typography {

QFont system(double pixelSize, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Whole sizes are set in pixels; fractional ones (12.5, 11.5) through the
    // point size that gives that many logical pixels on the current screen.
    if (std::abs(pixelSize - std::round(pixelSize)) < 1e-9) {
        font.setPixelSize(int(std::round(pixelSize)));
    } else {
        qreal dpi = 96.0;
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            dpi = screen->logicalDotsPerInchY();
        font.setPointSizeF(pixelSize * 72.0 / dpi);
    }
    font.setWeight(weight);
    return font;
}

QFont title() { return system(13, QFont::DemiBold); }
QFont body() { return system(13); }
QFont label() { return system(12); }
QFont caption() { return system(11); }
QFont micro() { return system(10); }

bool hasUniformDigits(const QFont &font)
{
    const QFontMetricsF fm(font);
    const qreal first = fm.horizontalAdvance(QLatin1Char('0'));
    for (char d = '1'; d <= '9'; ++d) {
        if (!qFuzzyCompare(fm.horizontalAdvance(QLatin1Char(d)), first))
            return false;
    }
    return true;
}

bool isMonospaced(const QFont &font)
{
    // Printable ASCII is what the app sets in this font (times, sizes, paths).
    const QFontMetricsF fm(font);
    const qreal first = fm.horizontalAdvance(QLatin1Char(' '));
    if (!(first > 0))
        return false;
    for (char c = '!'; c <= '~'; ++c) {
        if (!qFuzzyCompare(fm.horizontalAdvance(QLatin1Char(c)), first))
            return false;
    }
    return true;
}

namespace {

QFont sized(QFont mono, const QFont &font)
{
    if (font.pixelSize() > 0)
        mono.setPixelSize(font.pixelSize());
    else
        mono.setPointSizeF(font.pointSizeF());
    mono.setWeight(font.weight());
    mono.setItalic(font.italic());
    return mono;
}

} // namespace

QFont monospaced(const QFont &font)
{
    // The font fontconfig resolves for "monospace" is not always fixed-pitch,
    // nor flagged as such when it is (Noto Sans Mono carries no spacing
    // property, so Qt reports it proportional). What counts is the advances:
    // the system's fixed font when its glyphs share one, else the first of
    // the common monospaced families that does.
    const QFont system = sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), font);
    if (isMonospaced(system))
        return system;
    static const char *const families[] = {"DejaVu Sans Mono", "Noto Sans Mono", "Noto Mono", "Liberation Mono",
                                           "Ubuntu Mono", "Source Code Pro", "Nimbus Mono PS", "Courier New"};
    for (const char *family : families) {
        QFont candidate = sized(QFont(QString::fromLatin1(family)), font);
        candidate.setStyleHint(QFont::TypeWriter);
        if (isMonospaced(candidate))
            return candidate;
    }
    QFont fallback = system;
    fallback.setStyleHint(QFont::TypeWriter);
    fallback.setFixedPitch(true);
    return fallback;
}

QFont numeric(const QFont &font)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    QFont f = font;
    f.setFeature(QFont::Tag("tnum"), 1);
    return f;
#else
    if (hasUniformDigits(font))
        return font;
    return monospaced(font);
#endif
}

} // namespace Typography
