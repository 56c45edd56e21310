/*
 * Looks up pixel metrics by button size through one shared chooser, and builds the preset styles
 * from one medium text base.
 */
#include "DesignSystem/ButtonStyle.h"

namespace ButtonMetrics {

namespace {
// Values are passed largest first: height(ButtonSize::sm) passes 28, 24, 22 and gets 22.
double pick(ButtonSize size, double lg, double md, double sm)
{
    switch (size) {
    case ButtonSize::lg: return lg;
    case ButtonSize::md: return md;
    case ButtonSize::sm: return sm;
    }
    // Reached only by a value outside the enumerators, which then gets the medium metric.
    return md;
}
} // namespace

double height(ButtonSize size) { return pick(size, 28, 24, 22); }
double horizontalPadding(ButtonSize size) { return pick(size, 14, 10, 8); }
double fontSize(ButtonSize size) { return pick(size, 13, 12.5, 11.5); }
double iconSize(ButtonSize size) { return pick(size, 14, 13, 11); }
double gap(ButtonSize size) { return pick(size, 6, 5, 4); }

} // namespace ButtonMetrics

namespace {
// The tint stays empty; a caller that wants one, or another size, chains withTint() or withSize()
// on the result.
AppButtonStyle make(ButtonVariant variant, DangerTone tone = DangerTone::quiet)
{
    AppButtonStyle s;
    s.variant = variant;
    s.size = ButtonSize::md;
    s.shape = ButtonShape::text;
    s.tone = tone;
    return s;
}
} // namespace

AppButtonStyle AppButtonStyle::primary() { return make(ButtonVariant::primary); }
AppButtonStyle AppButtonStyle::secondary() { return make(ButtonVariant::secondary); }
AppButtonStyle AppButtonStyle::quiet() { return make(ButtonVariant::quiet); }
AppButtonStyle AppButtonStyle::link() { return make(ButtonVariant::link); }
AppButtonStyle AppButtonStyle::dangerOutline() { return make(ButtonVariant::danger, DangerTone::outline); }
