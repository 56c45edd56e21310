/*
 * Turns an appearance mode into a light or dark scheme and pushes it to the palette, the widgets
 * and listeners. A call to apply() stores the mode, re-reads the desktop settings and resolves the
 * scheme; a desktop change signal takes a shorter path straight to setScheme(). Both paths meet
 * there, and it is the one place that publishes a scheme. The stored mode, the last desktop
 * preference and the window colour saved at construction are the inputs to each decision.
 */
#include "DesignSystem/AppearanceTheme.h"

#include "DesignSystem/MotionSupport.h"
#include "DesignSystem/Palette.h"
#include "Platform/DesktopAppearanceSettings.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

// The first call needs a running QApplication, since both lazily built objects take qApp as their
// parent and are deleted with it.
AppearanceTheme &AppearanceTheme::shared()
{
    static auto *settings = [] {
        auto *s = new DesktopAppearanceSettings(qApp);
        s->startWatching();
        return s;
    }();
    static auto *theme = new AppearanceTheme(settings, qApp);
    return *theme;
}

AppearanceTheme::AppearanceTheme(DesktopAppearanceSettings *settings, QObject *parent)
    : QObject(parent), m_settings(settings)
{
    // The platform's own palette, before we replace it: the last resort of "system".
    m_platformWindowColor = QApplication::palette().color(QPalette::Window);
    if (m_settings) {
        connect(m_settings, &DesktopAppearanceSettings::colorSchemeChanged, this, [this](DesktopColorScheme s) {
            // The preference is remembered in light and dark mode too, but it recolours the
            // application only in system mode and after the first apply().
            m_desktopScheme = s;
            if (m_applied && m_mode == AppearanceMode::system)
                setScheme(resolve(m_mode, m_desktopScheme, m_platformWindowColor));
        });
        connect(m_settings, &DesktopAppearanceSettings::animationsEnabledChanged, this,
                [](bool enabled) { MotionSupport::setReduceMotion(!enabled); });
    }
}

AppearanceTheme::~AppearanceTheme() = default;

// A fixed mode wins, then the desktop's preference, then the platform window colour. For example,
// system mode with no preference and a window of QColor(32, 32, 32) has a lightness of about
// 0.125, which gives dark. A lightness of 0.5 or more, or an invalid colour, gives light.
ColorAppearance AppearanceTheme::resolve(AppearanceMode mode, std::optional<DesktopColorScheme> desktop,
                                         const QColor &platformWindowColor)
{
    switch (mode) {
    case AppearanceMode::light: return ColorAppearance::light;
    case AppearanceMode::dark: return ColorAppearance::dark;
    case AppearanceMode::system: break;
    }
    if (desktop == DesktopColorScheme::preferDark)
        return ColorAppearance::dark;
    if (desktop == DesktopColorScheme::preferLight)
        return ColorAppearance::light;
    if (platformWindowColor.isValid() && platformWindowColor.lightnessF() < 0.5)
        return ColorAppearance::dark;
    return ColorAppearance::light;
}

// A setColor() call without a group writes the active, inactive and disabled groups alike, so the
// disabled overrides must come after the general roles or they would be overwritten.
QPalette AppearanceTheme::palette(ColorAppearance scheme)
{
    auto c = [scheme](const char *name) { return Palette::named(QString::fromLatin1(name), scheme); };
    const QColor accent = Palette::active(scheme);
    QPalette p;
    p.setColor(QPalette::Window, c("SurfacePanel"));
    p.setColor(QPalette::WindowText, c("TextPrimary"));
    p.setColor(QPalette::Base, c("SurfaceField"));
    p.setColor(QPalette::AlternateBase, c("SurfaceRow"));
    p.setColor(QPalette::ToolTipBase, c("SurfaceCard"));
    p.setColor(QPalette::ToolTipText, c("TextPrimary"));
    p.setColor(QPalette::PlaceholderText, c("PlaceholderText"));
    p.setColor(QPalette::Text, c("TextPrimary"));
    p.setColor(QPalette::Button, c("ButtonFill"));
    p.setColor(QPalette::ButtonText, c("TextPrimary"));
    p.setColor(QPalette::BrightText, QColor(255, 255, 255));
    p.setColor(QPalette::Light, c("SurfaceCard"));
    p.setColor(QPalette::Midlight, c("SurfaceInset"));
    p.setColor(QPalette::Mid, c("Separator"));
    p.setColor(QPalette::Dark, c("StrokeStrong"));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, scheme == ColorAppearance::dark ? 160 : 60));
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    p.setColor(QPalette::Link, accent);
    p.setColor(QPalette::LinkVisited, accent);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c("TextTertiary"));
    p.setColor(QPalette::Disabled, QPalette::Base, c("SurfaceInset"));
    p.setColor(QPalette::Disabled, QPalette::Highlight, c("ButtonDisabledFill"));
    return p;
}

void AppearanceTheme::apply(AppearanceMode mode)
{
    m_mode = mode;
    if (!m_applied) {
        m_applied = true;
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        // The style goes in before refresh() sets our palette, because a style brings a standard
        // palette of its own. QApplication takes ownership of it.
        if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(fusion);
    }
    refresh();
}

void AppearanceTheme::refresh()
{
    if (m_settings) {
        m_desktopScheme = m_settings->colorScheme();
        MotionSupport::setReduceMotion(!m_settings->animationsEnabled().value_or(true));
    }
    const ColorAppearance scheme = resolve(m_mode, m_desktopScheme, m_platformWindowColor);
    // Apply even when unchanged the first time, so the palette is ours.
    m_scheme = scheme == ColorAppearance::dark ? ColorAppearance::light : ColorAppearance::dark;
    // With m_scheme set to the opposite value, the early return in setScheme() cannot trigger, so
    // schemeChanged is emitted here even if the mode is the same as before.
    setScheme(scheme);
}

void AppearanceTheme::setScheme(ColorAppearance scheme)
{
    // A desktop change that resolves to the scheme already in use ends here, without touching the
    // widgets.
    if (m_scheme == scheme)
        return;
    m_scheme = scheme;
    // This must precede the events below: handlers such as SurfaceWatcher read Palette colours
    // while handling them.
    Palette::setCurrentScheme(scheme);
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QApplication::setPalette(palette(scheme));
        // Qt hands a new application palette to existing widgets only once the
        // event loop runs, and not always to top-level windows; the appearance
        // is applied while the windows are being built, so every widget is
        // told here (a widget with a palette of its own keeps its own roles).
        QEvent change(QEvent::ApplicationPaletteChange);
        // The list is a snapshot of plain pointers, so a handler of this event must not delete
        // other widgets.
        const QWidgetList widgets = QApplication::allWidgets();
        for (QWidget *widget : widgets)
            QCoreApplication::sendEvent(widget, &change);
    }
    // Emitted last, so listeners find scheme() and both palettes already switched.
    Q_EMIT schemeChanged(scheme);
}
