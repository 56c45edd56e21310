/*
 * Checks a button's measurements, its colours by state and its reaction to pointer and focus. The
 * first three tests need no shown window: they read size hints, the static metric functions, and
 * the colours that AppButton::look works out from a style and a state, comparing them with fixed
 * numbers or Palette entries. The last test shows a real window, because hover, cursor and
 * keyboard focus depend on live events. The file's helpers build styles in full and switch motion
 * off for the length of a test.
 */
#include "DesignSystem/ButtonStyle.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/MotionSupport.h"
#include "DesignSystem/Palette.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Turns reduced motion on for a scope. The member initialiser runs before the constructor body, so
// saved holds the earlier setting, and the destructor puts it back even when a failed ASSERT
// returns early.
struct ReduceMotion {
    bool saved = MotionSupport::reduceMotion();
    ReduceMotion() { MotionSupport::setReduceMotion(true); }
    ~ReduceMotion() { MotionSupport::setReduceMotion(saved); }
};

AppButtonStyle style(ButtonVariant v, ButtonSize s, ButtonShape sh, DangerTone t = DangerTone::quiet)
{
    // The fifth member stays empty, so comparing a preset with this value also checks that the
    // preset sets nothing there.
    return AppButtonStyle{v, s, sh, t, std::nullopt};
}

} // namespace

TEST(AppButtonTest, SizeMetrics)
{
    const QString title = QStringLiteral("Export");
    AppButton lg(title, style(ButtonVariant::primary, ButtonSize::lg, ButtonShape::text));
    // Size hints are whole pixels while text advances are fractional, so the width is rounded up:
    // an advance of 40.3 counts as 41 and the hint is 41 + 28 = 69.
    const double textWidth = std::ceil(QFontMetricsF(AppButton::labelFont(lg.buttonStyle())).horizontalAdvance(title));
    EXPECT_EQ(lg.sizeHint().height(), 28);
    EXPECT_EQ(lg.sizeHint().width(), int(textWidth + 2 * 14));
    EXPECT_DOUBLE_EQ(ButtonMetrics::fontSize(ButtonSize::lg), 13);

    AppButton iconSm(QString(), style(ButtonVariant::secondary, ButtonSize::sm, ButtonShape::icon));
    iconSm.setSystemImage(QStringLiteral("gearshape"));
    // An icon button is a square of the size's height. Adding the horizontal padding would give 11
    // + 2 * 8 = 27 wide, so this also shows that the padding is left out.
    EXPECT_EQ(iconSm.sizeHint(), QSize(22, 22));
    EXPECT_DOUBLE_EQ(ButtonMetrics::iconSize(ButtonSize::sm), 11);

    const struct {
        ButtonSize size;
        // Columns follow the order of the checks below: height, horizontal padding, font size,
        // icon size, gap. They are doubles because the md and sm fonts are half sizes.
        double h, pad, font, icon, gap;
    } table[] = {{ButtonSize::lg, 28, 14, 13, 14, 6}, {ButtonSize::md, 24, 10, 12.5, 13, 5}, {ButtonSize::sm, 22, 8, 11.5, 11, 4}};
    for (const auto &row : table) {
        EXPECT_DOUBLE_EQ(ButtonMetrics::height(row.size), row.h);
        EXPECT_DOUBLE_EQ(ButtonMetrics::horizontalPadding(row.size), row.pad);
        EXPECT_DOUBLE_EQ(ButtonMetrics::fontSize(row.size), row.font);
        EXPECT_DOUBLE_EQ(ButtonMetrics::iconSize(row.size), row.icon);
        EXPECT_DOUBLE_EQ(ButtonMetrics::gap(row.size), row.gap);
    }

    // A loading label keeps the symbol's square, so it does not shift.
    AppButton withSymbol(title, AppButtonStyle::secondary());
    withSymbol.setSystemImage(QStringLiteral("folder"));
    // Taken before loading starts, so a change in either width or height would show.
    const QSize before = withSymbol.sizeHint();
    withSymbol.setLoading(true);
    EXPECT_EQ(withSymbol.sizeHint(), before);
}

TEST(AppButtonTest, PresetsAndLabelFonts)
{
    // The helper's default tone is quiet, so the primary preset has to carry that tone too,
    // although its variant is not danger.
    EXPECT_EQ(AppButtonStyle::primary(), style(ButtonVariant::primary, ButtonSize::md, ButtonShape::text));
    EXPECT_EQ(AppButtonStyle::dangerOutline(),
              style(ButtonVariant::danger, ButtonSize::md, ButtonShape::text, DangerTone::outline));
    // Weight follows how strongly the button is filled: primary and filled danger are Medium,
    // secondary is Normal.
    EXPECT_EQ(AppButton::labelFont(AppButtonStyle::primary()).weight(), QFont::Medium);
    EXPECT_EQ(AppButton::labelFont(AppButtonStyle::secondary()).weight(), QFont::Normal);
    EXPECT_EQ(AppButton::labelFont(style(ButtonVariant::danger, ButtonSize::md, ButtonShape::text, DangerTone::filled)).weight(),
              QFont::Medium);
}

TEST(AppButtonTest, StateTable)
{
    const QColor white(255, 255, 255);
    // primary: hover overlay white 0.12 with sheen; pressed black 0.15, no sheen.
    auto hovered = AppButton::look(AppButtonStyle::primary(), {true, false, true});
    EXPECT_EQ(hovered.baseFill, Palette::active());
    EXPECT_EQ(hovered.overlay, Palette::buttonPrimaryHover());
    EXPECT_TRUE(hovered.sheen);
    EXPECT_EQ(hovered.foreground, white);
    // Pressed while still hovered, as in a real click: the press overlay must win over the hover
    // one.
    auto pressed = AppButton::look(AppButtonStyle::primary(), {true, true, true});
    EXPECT_EQ(pressed.overlay, Palette::buttonPrimaryPress());
    EXPECT_FALSE(pressed.sheen);
    auto primaryOff = AppButton::look(AppButtonStyle::primary(), {false, false, false});
    EXPECT_EQ(primaryOff.baseFill, Palette::buttonDisabledFill());
    // Disabled primary is shown by its replaced fill alone, with no dimming on top.
    EXPECT_EQ(primaryOff.opacity, 1.0);

    // secondary keeps its border when disabled, in the separator colour.
    auto secondaryOff = AppButton::look(AppButtonStyle::secondary(), {false, false, false});
    EXPECT_EQ(secondaryOff.border, Palette::separator());
    EXPECT_EQ(secondaryOff.foreground, Palette::textTertiary());
    EXPECT_EQ(AppButton::look(AppButtonStyle::secondary(), {true, false, false}).border, Palette::fieldBorder());
    EXPECT_EQ(AppButton::look(AppButtonStyle::secondary(), {true, true, false}).baseFill, Palette::buttonFillPress());

    // quiet: disabled at 0.7 with tertiary text on no fill; the tint only at rest.
    auto quietOff = AppButton::look(AppButtonStyle::quiet(), {false, false, false});
    EXPECT_DOUBLE_EQ(quietOff.opacity, 0.7);
    // Tested by alpha, since a fully transparent colour may hold whatever red, green and blue it
    // likes.
    EXPECT_EQ(quietOff.baseFill.alpha(), 0);
    EXPECT_EQ(quietOff.foreground, Palette::textTertiary());
    const QColor tint(10, 200, 30);
    const auto tinted = AppButtonStyle::quiet().withTint(tint);
    EXPECT_EQ(AppButton::look(tinted, {true, false, false}).foreground, tint);
    EXPECT_EQ(AppButton::look(tinted, {true, false, true}).foreground, Palette::textPrimary());
    // Pressed without hover, as when the pointer has been dragged off, drops the tint too.
    EXPECT_EQ(AppButton::look(tinted, {true, true, false}).foreground, Palette::textPrimary());

    // danger tones
    const auto outline = AppButtonStyle::dangerOutline();
    EXPECT_EQ(AppButton::look(outline, {true, false, false}).border, Palette::buttonDangerLine());
    EXPECT_EQ(AppButton::look(outline, {true, false, true}).border, Palette::withOpacity(Palette::buttonDanger(), 0.48));
    EXPECT_EQ(AppButton::look(outline, {false, false, false}).border, Palette::separator());
    const auto quietDanger = style(ButtonVariant::danger, ButtonSize::md, ButtonShape::text, DangerTone::quiet);
    // No border is an empty optional, not a transparent colour, so callers have to test for a
    // value before using it.
    EXPECT_FALSE(AppButton::look(quietDanger, {true, false, false}).border.has_value());
    EXPECT_EQ(AppButton::look(quietDanger, {true, true, false}).baseFill, Palette::withOpacity(Palette::buttonDanger(), 0.16));
    const auto filled = style(ButtonVariant::danger, ButtonSize::md, ButtonShape::text, DangerTone::filled);
    EXPECT_EQ(AppButton::look(filled, {true, false, false}).baseFill, Palette::buttonDangerFill());
    EXPECT_TRUE(AppButton::look(filled, {true, false, false}).sheen);

    // Only the disabled quiet button is dimmed.
    for (ButtonVariant v : {ButtonVariant::primary, ButtonVariant::secondary, ButtonVariant::danger})
        EXPECT_DOUBLE_EQ(AppButton::look(style(v, ButtonSize::md, ButtonShape::text), {false, false, false}).opacity, 1.0);
}

TEST(AppButtonTest, HoverRulesAndKeyboardFocusRing)
{
    // Declared before the window, so it is destroyed after it and the old motion setting returns
    // once the buttons are gone.
    ReduceMotion reduce;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *link = new AppButton(QStringLiteral("Learn more"), AppButtonStyle::link(), &window);
    auto *other = new AppButton(QStringLiteral("Other"), AppButtonStyle::secondary(), &window);
    layout->addWidget(link);
    layout->addWidget(other);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // A disabled link: hover neither underlines nor changes the cursor.
    link->setEnabled(false);
    // Sent by hand, so the result does not depend on where the real pointer is. sendEvent does not
    // take ownership, which lets one stack event serve both sends.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(link, &enter);
    EXPECT_FALSE(link->isHovering());
    // Qt sets this attribute when a widget has a cursor of its own and clears it on unsetCursor.
    // Reading cursor() instead would return the parent's shape and hide the difference.
    EXPECT_FALSE(link->testAttribute(Qt::WA_SetCursor));

    link->setEnabled(true);
    QApplication::sendEvent(link, &enter);
    EXPECT_TRUE(link->isHovering());
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    link->hide(); // disappearing while hovered restores the cursor once
    EXPECT_FALSE(link->isHovering());
    EXPECT_FALSE(link->testAttribute(Qt::WA_SetCursor));
    link->show();

    // Clicks do not focus; Tab does and shows the ring.
    window.activateWindow();
    // Activating a window may hand focus to a child, so focus is dropped first and the click is
    // judged from a known start.
    other->clearFocus();
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_FALSE(other->hasKeyboardFocus());
    other->setFocus(Qt::TabFocusReason);
    // Focus needs an active window, and the window system may refuse to activate this one. The
    // ring is then left unchecked instead of failing the test.
    if (other->hasFocus()) {
        EXPECT_TRUE(other->hasKeyboardFocus());
        other->clearFocus();
        EXPECT_FALSE(other->hasKeyboardFocus());
    }
}
