#pragma once

#include "Models/AppearanceMode.h"
#include "Models/ColorAppearance.h"
#include "Platform/DesktopColorScheme.h"

#include <QColor>
#include <QObject>
#include <QPalette>

#include <optional>

class DesktopAppearanceSettings;

// Applies the appearance to the whole application: the Fusion style with our
// light or dark QPalette, the scheme the Palette accessors answer for, and
// the reduce-motion flag. "system" follows the desktop's colour-scheme
// preference (settings portal), else the lightness of the platform palette
// the application started with; it keeps following the desktop while active.
// Reduce motion follows the desktop's animation setting, off when unknown.
// Interface thread.
class AppearanceTheme : public QObject
{
    Q_OBJECT

public:
    // The theme of the running application (reads the desktop over D-Bus).
    static AppearanceTheme &shared();

    // For tests: reads the desktop through `settings` (not owned; may be null).
    explicit AppearanceTheme(DesktopAppearanceSettings *settings, QObject *parent = nullptr);
    ~AppearanceTheme() override;

    void apply(AppearanceMode mode);

    AppearanceMode mode() const { return m_mode; }
    ColorAppearance scheme() const { return m_scheme; }

    // The scheme a mode resolves to.
    static ColorAppearance resolve(AppearanceMode mode, std::optional<DesktopColorScheme> desktop,
                                   const QColor &platformWindowColor);
    // Our QPalette for a scheme.
    static QPalette palette(ColorAppearance scheme);

Q_SIGNALS:
    void schemeChanged(ColorAppearance scheme);

private:
    void refresh();
    void setScheme(ColorAppearance scheme);

    DesktopAppearanceSettings *m_settings = nullptr;
    AppearanceMode m_mode = AppearanceMode::system;
    ColorAppearance m_scheme = ColorAppearance::light;
    QColor m_platformWindowColor;
    bool m_applied = false;
    std::optional<DesktopColorScheme> m_desktopScheme;
};
