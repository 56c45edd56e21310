#pragma once

#include <QColor>

#include <optional>

enum class ButtonVariant { primary, secondary, quiet, danger, link };
enum class ButtonSize { lg, md, sm };
// text: a padded label; icon: a square holding a symbol; bare: the label
// unchanged, only given a minimum height.
enum class ButtonShape { text, icon, bare };
// Read only by the danger variant.
enum class DangerTone { quiet, outline, filled };

// Metrics of a button size, in pixels.
namespace ButtonMetrics {
double height(ButtonSize size);            // 28 / 24 / 22 (also the icon shape's width)
double horizontalPadding(ButtonSize size); // 14 / 10 / 8
double fontSize(ButtonSize size);          // 13 / 12.5 / 11.5
double iconSize(ButtonSize size);          // 14 / 13 / 11
double gap(ButtonSize size);               // 6 / 5 / 4
} // namespace ButtonMetrics

// The five inputs that decide how an AppButton looks.
struct AppButtonStyle {
    ButtonVariant variant = ButtonVariant::secondary;
    ButtonSize size = ButtonSize::md;
    ButtonShape shape = ButtonShape::text;
    DangerTone tone = DangerTone::quiet;
    std::optional<QColor> tint; // read only by the resting quiet text colour

    static AppButtonStyle primary();       // primary md text
    static AppButtonStyle secondary();     // secondary md text
    static AppButtonStyle quiet();         // quiet md text
    static AppButtonStyle link();          // link md text
    static AppButtonStyle dangerOutline(); // danger md text outline

    // Convenience copies with one field changed.
    AppButtonStyle withSize(ButtonSize s) const { auto c = *this; c.size = s; return c; }
    AppButtonStyle withShape(ButtonShape s) const { auto c = *this; c.shape = s; return c; }
    AppButtonStyle withTone(DangerTone t) const { auto c = *this; c.tone = t; return c; }
    AppButtonStyle withTint(std::optional<QColor> t) const { auto c = *this; c.tint = t; return c; }

    bool isFilledDanger() const { return variant == ButtonVariant::danger && tone == DangerTone::filled; }
    // secondary, or danger outline (enabled or not).
    bool showsStroke() const
    {
        return variant == ButtonVariant::secondary ||
               (variant == ButtonVariant::danger && tone == DangerTone::outline);
    }

    friend bool operator==(const AppButtonStyle &, const AppButtonStyle &) = default;
};

// The colours and layers of the control body for one state.
struct AppButtonLook {
    QColor baseFill;                 // transparent for "clear"
    std::optional<QColor> overlay;   // state overlay over the fill
    std::optional<QColor> border;    // drawn when the style shows a stroke
    QColor foreground;               // text and symbol
    QColor progressTint;             // spinner colour
    bool sheen = false;
    double opacity = 1.0;            // 0.7 only for a disabled quiet button
};

struct AppButtonState {
    bool enabled = true;
    bool pressed = false;
    bool hovered = false;
};
