/*
 * Checks the values of the design layer and how it reacts to change, from single colours, fonts
 * and durations up to the theme that combines the chosen mode with the desktop's settings. Scheme,
 * reduced motion, application palette and environment are shared by the whole process, so the
 * tests that change them put them back, through SchemeGuard or by hand. Desktop settings come from
 * small reader functions and from direct calls to handleSettingChanged, so those tests need no
 * running desktop. Widget tests switch the scheme first and then let a change event or the theme
 * bring the widgets up to date.
 */
#include "DesignSystem/AppearanceTheme.h"
#include "DesignSystem/AppSurface.h"
#include "DesignSystem/Motion.h"
#include "DesignSystem/MotionSupport.h"
#include "DesignSystem/MotionAnimator.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Shadow.h"
#include "DesignSystem/Typography.h"
#include "Platform/DesktopAppearanceSettings.h"

#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QGraphicsDropShadowEffect>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Captures the scheme and the reduced motion flag when it is constructed and writes them back when
// the test leaves its scope, also when a failed ASSERT returns early. Declare it before the first
// change, or it saves the changed state. The application palette is not covered; tests that touch
// it save it themselves.
struct SchemeGuard {
    ColorAppearance saved = Palette::currentScheme();
    bool reduce = MotionSupport::reduceMotion();
    ~SchemeGuard()
    {
        Palette::setCurrentScheme(saved);
        MotionSupport::setReduceMotion(reduce);
    }
};

} // namespace

TEST(PaletteTest, EveryAssetExistsInBothSchemes)
{
    // The lists are compared as a whole, so order counts as well as content: a new asset has to be
    // added here at the position where assetNames() reports it.
    const QStringList expected = {
        "SurfacePanel", "SurfaceCard", "SurfaceInset", "SurfaceRow", "RowHover", "SurfaceField", "TimelineTrack",
        "Separator", "StrokeStrong", "FieldBorder", "FieldBorderHover", "TextPrimary", "TextSecondary",
        "TextTertiary", "SurfaceHover", "CellHover", "PlaceholderText", "ButtonFill", "ButtonFillHover",
        "ButtonFillPress", "ButtonQuietHover", "ButtonQuietPress", "ButtonDisabledFill", "ButtonDanger",
        "ButtonDangerSoft", "ButtonDangerLine"};
    EXPECT_EQ(Palette::assetNames(), expected);
    for (const QString &name : expected) {
        EXPECT_TRUE(Palette::hasAsset(name, ColorAppearance::light)) << name.toStdString();
        EXPECT_TRUE(Palette::hasAsset(name, ColorAppearance::dark)) << name.toStdString();
        EXPECT_NE(Palette::named(name, ColorAppearance::light), QColor(255, 0, 255)) << name.toStdString();
    }
    // Without this check a hasAsset() that answers true to everything would pass the loop above.
    EXPECT_FALSE(Palette::hasAsset(QStringLiteral("NoSuchColour"), ColorAppearance::light));
}

TEST(PaletteTest, AccessorsFollowTheCurrentSchemeAndTextReadsOnPanels)
{
    SchemeGuard guard;
    Palette::setCurrentScheme(ColorAppearance::light);
    const QColor lightPanel = Palette::surfacePanel();
    EXPECT_EQ(lightPanel, Palette::named(QStringLiteral("SurfacePanel"), ColorAppearance::light));
    // Only the relation is checked, a panel lighter than its text here and darker than it in the
    // dark scheme, so shades can be tuned without touching the test.
    EXPECT_GT(lightPanel.lightnessF(), Palette::textPrimary().lightnessF());
    Palette::setCurrentScheme(ColorAppearance::dark);
    EXPECT_EQ(Palette::surfacePanel(), Palette::named(QStringLiteral("SurfacePanel"), ColorAppearance::dark));
    EXPECT_LT(Palette::surfacePanel().lightnessF(), Palette::textPrimary().lightnessF());
}

TEST(PaletteTest, ComputedColours)
{
    SchemeGuard guard;
    for (ColorAppearance scheme : {ColorAppearance::light, ColorAppearance::dark}) {
        Palette::setCurrentScheme(scheme);
        EXPECT_EQ(Palette::editing(), Palette::warning());
        EXPECT_EQ(Palette::buttonSheenDark(), Palette::buttonPrimaryHover());
        // The tolerance leaves room for rounding to 8 bits, where one step is about 0.004.
        EXPECT_NEAR(Palette::activeSoft().alphaF(), 0.14, 0.01);
        EXPECT_NEAR(Palette::dangerSoft().alphaF(), 0.18, 0.01);
        EXPECT_EQ(Palette::canvas(), QColor(0, 0, 0));
    }
    // Runs with the dark scheme that the last pass of the loop left set. 0.835 is 213 of 255 and
    // 0.22 is 56 of 255; at a tolerance of 0.003 the neighbouring 8-bit values already fail.
    EXPECT_NEAR(Palette::buttonDangerFill().redF(), 0.835, 0.003);
    EXPECT_NEAR(Palette::buttonDangerFill().greenF(), 0.22, 0.003);
    EXPECT_NEAR(Palette::buttonPrimaryPress().alphaF(), 0.15, 0.01);
    EXPECT_NEAR(Palette::buttonSheenLight().alphaF(), 0.2, 0.01);

    // These functions take the scheme as an argument, so they are called through pointers. Note
    // the column order, dark before light: selection has alpha 0.32 in dark and 0.18 in light.
    const struct {
        QColor (*fn)(ColorAppearance);
        double dark, light;
    } tints[] = {{Palette::selection, 0.32, 0.18}, {Palette::rowSelection, 0.22, 0.13}, {Palette::fieldFocusRing, 0.24, 0.16}};
    for (const auto &t : tints) {
        EXPECT_NEAR(t.fn(ColorAppearance::dark).alphaF(), t.dark, 0.005);
        EXPECT_NEAR(t.fn(ColorAppearance::light).alphaF(), t.light, 0.005);
        // rgb() leaves the alpha out, so this compares the base colour alone: in the dark scheme a
        // tint is the active colour made translucent.
        EXPECT_EQ(t.fn(ColorAppearance::dark).rgb(), Palette::active(ColorAppearance::dark).rgb());
    }
}

TEST(TypographyTest, SizesAreOrderedAndVariantsKeepDigitsSteady)
{
    // QFontInfo describes the font that was really matched, so the sizes compared are the ones in
    // use and not just the ones asked for.
    const auto px = [](const QFont &f) { return QFontInfo(f).pixelSize(); };
    // Title, body and label may share a size, and the weight then sets the title apart; caption
    // and micro must each be strictly smaller.
    EXPECT_GE(px(Typography::title()), px(Typography::body()));
    EXPECT_GE(px(Typography::body()), px(Typography::label()));
    EXPECT_GT(px(Typography::label()), px(Typography::caption()));
    EXPECT_GT(px(Typography::caption()), px(Typography::micro()));
    EXPECT_GT(Typography::title().weight(), Typography::body().weight());
    EXPECT_EQ(Typography::body().pixelSize(), 13);

    // What the variants promise is equal advances, whatever the font's flags
    // say (Noto Sans Mono, the usual "monospace" once fonts-noto-mono is in,
    // is reported proportional).
    EXPECT_TRUE(Typography::hasUniformDigits(Typography::numeric(Typography::body())));
    for (const QFont &base : {Typography::caption(), Typography::title(), Typography::system(12.5)}) {
        const QFont mono = Typography::monospaced(base);
        EXPECT_TRUE(Typography::hasUniformDigits(mono)) << QFontInfo(mono).family().toStdString();
        EXPECT_TRUE(Typography::isMonospaced(mono)) << QFontInfo(mono).family().toStdString();
        // Changing the family must not change the size or weight of the base font.
        EXPECT_EQ(mono.pixelSize(), base.pixelSize());
        EXPECT_EQ(mono.weight(), base.weight());
    }
    // The check itself tells a proportional font from a fixed one.
    EXPECT_FALSE(Typography::isMonospaced(Typography::body()));

    // Fractional design sizes are honoured (12.5 sits between 12 and 13).
    const double h12 = QFontMetricsF(Typography::system(12)).height();
    const double h125 = QFontMetricsF(Typography::system(12.5)).height();
    const double h13 = QFontMetricsF(Typography::system(13)).height();
    // Not strict, because rounded font metrics can give neighbouring sizes the same height.
    EXPECT_LE(h12, h125);
    EXPECT_LE(h125, h13);
}

TEST(MotionTest, TokensAndReducedMotionRules)
{
    EXPECT_DOUBLE_EQ(Motion::press().duration, 0.1);
    EXPECT_DOUBLE_EQ(Motion::highlight().duration, 0.15);
    EXPECT_DOUBLE_EQ(Motion::button().duration, 0.12);
    EXPECT_DOUBLE_EQ(Motion::toggleIn().duration, 0.3);
    // Leaving is quicker than entering: 0.225 against 0.3 for toggles, and 0.19 against 0.25 for
    // overlays.
    EXPECT_DOUBLE_EQ(Motion::toggleOut().duration, 0.225);
    EXPECT_DOUBLE_EQ(Motion::overlayIn().duration, 0.25);
    EXPECT_DOUBLE_EQ(Motion::overlayOut().duration, 0.19);
    EXPECT_DOUBLE_EQ(Motion::pulse().duration, 0.5);
    // The highlight curve rises fast and settles: well past half way at a quarter.
    EXPECT_GT(Motion::highlight().curve.valueForProgress(0.25), 0.5);
    EXPECT_NEAR(Motion::button().curve.valueForProgress(1.0), 1.0, 1e-9);

    // The first argument picks the way in or out and the second is reduced motion. With reduced
    // motion there is no animation in either direction, which is expressed as an empty optional.
    EXPECT_EQ(MotionSupport::toggle(true, false), Motion::toggleIn());
    EXPECT_EQ(MotionSupport::toggle(false, false), Motion::toggleOut());
    EXPECT_FALSE(MotionSupport::toggle(true, true).has_value());
    EXPECT_FALSE(MotionSupport::toggle(false, true).has_value());
    EXPECT_EQ(MotionSupport::resolve(Motion::button(), false), Motion::button());
    EXPECT_FALSE(MotionSupport::resolve(Motion::button(), true).has_value());
}

TEST(MotionTest, AnimatorJumpsUnderReduceMotionAndNotifiesOnlyRealChanges)
{
    SchemeGuard guard;
    // Sets a known start before the spy is attached, so the count does not depend on what the
    // machine or an earlier test left behind.
    MotionSupport::setReduceMotion(false);
    QSignalSpy flagSpy(&MotionSupport::Notifier::shared(), &MotionSupport::Notifier::reduceMotionChanged);
    MotionSupport::setReduceMotion(true);
    // Repeats the current value and must stay silent, hence a count of 1 and not 2.
    MotionSupport::setReduceMotion(true);
    EXPECT_EQ(flagSpy.count(), 1);

    MotionAnimator animator;
    animator.animateTo(1, Motion::toggleIn());
    // With reduced motion on, the value is already at its end when animateTo() returns, with no
    // event loop needed.
    EXPECT_DOUBLE_EQ(animator.value(), 1);
    EXPECT_FALSE(animator.isRunning());

    MotionSupport::setReduceMotion(false);
    animator.animateTo(0, Motion::toggleIn());
    EXPECT_TRUE(animator.isRunning());
    // The target changes at once, while the value is still on its way from 1 to 0.
    EXPECT_DOUBLE_EQ(animator.target(), 0);

    // Turning round after a finished ease starts from where it stands: no
    // value of the new end is reported first.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !animator.isRunning(); }));
    ASSERT_DOUBLE_EQ(animator.value(), 0);
    // Attached after the first ease has ended, so it holds just what the new one reports. A jump
    // to the end would show up as 1; an empty list passes too.
    QSignalSpy values(&animator, &MotionAnimator::valueChanged);
    animator.animateTo(1, Motion::toggleIn());
    for (const QList<QVariant> &value : values)
        EXPECT_LT(value.at(0).toDouble(), 0.5) << "no jump to the end before the ease";
}

TEST(ShadowTest, FloatingShadowByScheme)
{
    // The last number is the vertical offset that the next test reads from the widget: 2 in light,
    // 1 in dark.
    EXPECT_EQ(Shadow::floating(ColorAppearance::light), (Shadow::Spec{0.15, 8, 2}));
    EXPECT_EQ(Shadow::floating(ColorAppearance::dark), (Shadow::Spec{0.08, 3, 1}));
}

TEST(ShadowTest, FloatingShadowFollowsTheAppearanceOnWidgetsWithChildren)
{
    SchemeGuard guard;
    Palette::setCurrentScheme(ColorAppearance::light);
    QWidget card;
    new QLabel(QStringLiteral("child"), &card); // a child must not pass for the watcher
    Shadow::floatingShadow(&card);
    Shadow::floatingShadow(&card); // applying twice keeps a single watcher
    // The same pointer is read again after the switch, so the effect has to be updated in place:
    // QWidget deletes the old effect when a new one is set.
    auto *effect = qobject_cast<QGraphicsDropShadowEffect *>(card.graphicsEffect());
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->offset().y(), 2);

    Palette::setCurrentScheme(ColorAppearance::dark);
    QEvent change(QEvent::PaletteChange);
    // sendEvent() delivers before it returns, so the new offset can be checked on the next line.
    QApplication::sendEvent(&card, &change);
    EXPECT_EQ(effect->offset().y(), 1);
    // Looks at direct children by object name, so the label does not count and two calls must
    // still leave one watcher.
    EXPECT_EQ(card.findChildren<QObject *>(QStringLiteral("FloatingShadowWatcher"), Qt::FindDirectChildrenOnly).size(), 1);
}

TEST(AppSurfaceTest, PanelBackgroundFollowsTheAppearanceOnWidgetsWithChildren)
{
    SchemeGuard guard;
    Palette::setCurrentScheme(ColorAppearance::dark);
    QWidget page;
    new QLabel(QStringLiteral("child"), &page); // a child must not pass for the watcher
    AppSurface::appSurfaceBackground(&page);
    AppSurface::appSurfaceBackground(&page);
    EXPECT_EQ(page.palette().color(QPalette::Window), Palette::named(QStringLiteral("SurfacePanel"), ColorAppearance::dark));

    Palette::setCurrentScheme(ColorAppearance::light);
    // Uses the application-wide palette event, where the shadow test uses the one for a single
    // widget.
    QEvent change(QEvent::ApplicationPaletteChange);
    QApplication::sendEvent(&page, &change);
    EXPECT_EQ(page.palette().color(QPalette::Window), Palette::named(QStringLiteral("SurfacePanel"), ColorAppearance::light));
    EXPECT_EQ(page.findChildren<QObject *>(QStringLiteral("SurfaceWatcher"), Qt::FindDirectChildrenOnly).size(), 1);
}

TEST(DesktopAppearanceSettingsTest, ParsesPortalValuesThroughNestedVariants)
{
    using S = DesktopAppearanceSettings;
    // The numbers map as 1 to dark, 2 to light and 0 to no preference.
    EXPECT_EQ(S::parseColorScheme(QVariant(uint(1))), DesktopColorScheme::preferDark);
    EXPECT_EQ(S::parseColorScheme(QVariant(uint(2))), DesktopColorScheme::preferLight);
    EXPECT_EQ(S::parseColorScheme(QVariant(uint(0))), DesktopColorScheme::noPreference);
    // Two layers of QDBusVariant around the number 1; unwrapping just one would leave a variant
    // that is not a number.
    const QVariant nested = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(uint(1))))));
    EXPECT_EQ(S::parseColorScheme(nested), DesktopColorScheme::preferDark);
    // A value of the wrong type gives no answer rather than a default, so callers can tell
    // "unknown" from "no preference".
    EXPECT_FALSE(S::parseColorScheme(QVariant(QStringLiteral("dark"))).has_value());
    // An empty optional does not equal false, so this also proves that a value was found.
    EXPECT_EQ(S::parseBool(QVariant::fromValue(QDBusVariant(QVariant(false)))), false);
    EXPECT_FALSE(S::parseBool(QVariant(uint(1))).has_value());
}

TEST(DesktopAppearanceSettingsTest, ReadsThroughTheReaderAndAnnouncesChanges)
{
    // Answers the colour scheme key alone. The empty result for other keys plays a desktop without
    // that setting, which is why animationsEnabled() stays empty below.
    DesktopAppearanceSettings settings([](const QString &ns, const QString &key) -> std::optional<QVariant> {
        if (ns == DesktopAppearanceSettings::appearanceNamespace() && key == DesktopAppearanceSettings::colorSchemeKey())
            return QVariant(uint(1));
        return std::nullopt;
    });
    EXPECT_EQ(settings.colorScheme(), DesktopColorScheme::preferDark);
    EXPECT_FALSE(settings.animationsEnabled().has_value());

    QSignalSpy schemeSpy(&settings, &DesktopAppearanceSettings::colorSchemeChanged);
    QSignalSpy animSpy(&settings, &DesktopAppearanceSettings::animationsEnabledChanged);
    // The reader gave 1, dark, so 2 is a real change and must be announced once.
    settings.handleSettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                  QVariant(uint(2)));
    settings.handleSettingChanged(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"),
                                  QVariant(false));
    // Same namespace as the animation key but a setting of no interest here: neither spy may count
    // it.
    settings.handleSettingChanged(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("font-name"),
                                  QVariant(QStringLiteral("Cantarell 11")));
    ASSERT_EQ(schemeSpy.count(), 1);
    EXPECT_EQ(schemeSpy.at(0).at(0).value<DesktopColorScheme>(), DesktopColorScheme::preferLight);
    ASSERT_EQ(animSpy.count(), 1);
    EXPECT_FALSE(animSpy.at(0).at(0).toBool());
}

// No bus address and no bus socket in the runtime folder: there is no bus to
// ask, and the portal is not asked at all (libdbus would fork "dbus-launch").
TEST(DesktopAppearanceSettingsTest, TheBusIsOnlyAskedWhenTheSessionHasOne)
{
    // A null array means the variable was not set, which the restore at the end tells apart from
    // an empty one.
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // An existing but empty folder, so no socket can be found in it.
    qputenv("XDG_RUNTIME_DIR", folder.path().toUtf8());
    EXPECT_FALSE(DesktopAppearanceSettings::sessionBusConfigured());
    DesktopAppearanceSettings portal;
    EXPECT_FALSE(portal.colorScheme().has_value());

    // The check goes by the name "bus" in the runtime folder; an ordinary file is enough to
    // satisfy it.
    QFile bus(QDir(folder.path()).filePath(QStringLiteral("bus")));
    ASSERT_TRUE(bus.open(QIODevice::WriteOnly));
    EXPECT_TRUE(DesktopAppearanceSettings::sessionBusConfigured());
    bus.remove();
    // The file is gone again, so the address alone decides now. It leads nowhere and still counts,
    // because the question is whether a bus is configured, not whether it answers.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    EXPECT_TRUE(DesktopAppearanceSettings::sessionBusConfigured());

    // A variable that was absent has to be removed again; writing back an empty value would leave
    // it set.
    address.isNull() ? qunsetenv("DBUS_SESSION_BUS_ADDRESS") : qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    runtime.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", runtime);
}

TEST(AppearanceThemeTest, ResolvesModes)
{
    const QColor darkWindow(30, 30, 30), lightWindow(240, 240, 240);
    // The rows follow the order of precedence. A fixed mode beats desktop and window, then a
    // desktop preference beats the window, and last the window colour decides: system mode with no
    // preference and a window of (30, 30, 30) gives dark.
    const struct {
        AppearanceMode mode;
        std::optional<DesktopColorScheme> desktop;
        QColor window;
        ColorAppearance expected;
    } cases[] = {
        {AppearanceMode::light, DesktopColorScheme::preferDark, darkWindow, ColorAppearance::light},
        {AppearanceMode::dark, DesktopColorScheme::preferLight, lightWindow, ColorAppearance::dark},
        {AppearanceMode::system, DesktopColorScheme::preferDark, lightWindow, ColorAppearance::dark},
        {AppearanceMode::system, DesktopColorScheme::preferLight, darkWindow, ColorAppearance::light},
        {AppearanceMode::system, DesktopColorScheme::noPreference, darkWindow, ColorAppearance::dark},
        {AppearanceMode::system, std::nullopt, lightWindow, ColorAppearance::light},
        {AppearanceMode::system, std::nullopt, darkWindow, ColorAppearance::dark},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppearanceTheme::resolve(c.mode, c.desktop, c.window), c.expected);
}

TEST(AppearanceThemeTest, AppliesPaletteSchemeAndReduceMotionAndFollowsTheDesktop)
{
    SchemeGuard guard;
    const QPalette savedPalette = QApplication::palette();
    std::optional<QVariant> scheme = QVariant(uint(1));
    // Any other namespace gets false, so animations are reported as off and applying the theme
    // must turn reduced motion on.
    DesktopAppearanceSettings settings([&](const QString &ns, const QString &) -> std::optional<QVariant> {
        if (ns == DesktopAppearanceSettings::appearanceNamespace())
            return scheme;
        return QVariant(false); // animations off
    });
    // The theme gets a pointer to the settings, which are declared first and so are destroyed
    // after it.
    AppearanceTheme theme(&settings);
    QSignalSpy spy(&theme, &AppearanceTheme::schemeChanged);

    theme.apply(AppearanceMode::system);
    EXPECT_EQ(theme.scheme(), ColorAppearance::dark);
    EXPECT_EQ(Palette::currentScheme(), ColorAppearance::dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              Palette::named(QStringLiteral("SurfacePanel"), ColorAppearance::dark));
    EXPECT_TRUE(MotionSupport::reduceMotion());

    // No second apply() is needed: in system mode the theme follows the desktop by itself.
    settings.handleSettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                  QVariant(uint(2)));
    EXPECT_EQ(theme.scheme(), ColorAppearance::light);

    theme.apply(AppearanceMode::dark);
    EXPECT_EQ(theme.scheme(), ColorAppearance::dark);
    // A fixed mode ignores the desktop.
    settings.handleSettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                  QVariant(uint(2)));
    EXPECT_EQ(theme.scheme(), ColorAppearance::dark);
    // The switches to dark, to light and back to dark must each be announced; the lower bound
    // leaves room for further signals.
    EXPECT_GE(spy.count(), 3);
    // SchemeGuard does not restore the application palette.
    QApplication::setPalette(savedPalette);
}

// The appearance is applied while the windows are built, before the event
// loop runs: windows that exist already must take the new palette at once.
TEST(AppearanceThemeTest, WindowsBuiltBeforeASwitchFollowIt)
{
    SchemeGuard guard;
    const QPalette savedPalette = QApplication::palette();
    // No desktop settings are passed; the fixed modes used here do not depend on them.
    AppearanceTheme theme(nullptr);
    theme.apply(AppearanceMode::light);
    // Built and shown while light is applied, so the checks below fail if existing widgets keep
    // their old palette. No events are processed by the test between the switch and the checks.
    QWidget window;
    auto *label = new QLabel(QStringLiteral("00:00:00.00"), &window);
    window.show();
    theme.apply(AppearanceMode::dark);
    const QColor panel = Palette::named(QStringLiteral("SurfacePanel"), ColorAppearance::dark);
    const QColor text = Palette::named(QStringLiteral("TextPrimary"), ColorAppearance::dark);
    EXPECT_EQ(window.palette().color(QPalette::Window), panel);
    // The label is a child with no palette of its own, so the new colours have to reach it as well
    // as the window.
    EXPECT_EQ(label->palette().color(QPalette::WindowText), text);
    theme.apply(AppearanceMode::light);
    EXPECT_EQ(window.palette().color(QPalette::Window),
              Palette::named(QStringLiteral("SurfacePanel"), ColorAppearance::light));
    QApplication::setPalette(savedPalette);
}
