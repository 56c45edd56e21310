#pragma once

#include "Platform/DesktopColorScheme.h"

#include <QObject>
#include <QString>
#include <QDBusVariant>
#include <QVariant>

#include <functional>
#include <optional>

// Reads the desktop's appearance settings through the freedesktop settings
// portal on the session bus (org.freedesktop.portal.Settings): the colour
// scheme, and whether animations are enabled (GNOME's
// "org.gnome.desktop.interface" "enable-animations", which the portal passes
// through). Without a session bus or portal every value reads as unknown.
// Watching follows the portal's SettingChanged signal. Interface thread.
class DesktopAppearanceSettings : public QObject
{
    Q_OBJECT

public:
    // Reads one setting: (namespace, key) -> the value, or none.
    using Reader = std::function<std::optional<QVariant>(const QString &nameSpace, const QString &key)>;

    // Reads over D-Bus.
    explicit DesktopAppearanceSettings(QObject *parent = nullptr);
    // For tests: reads through `reader`; no bus is touched.
    explicit DesktopAppearanceSettings(Reader reader, QObject *parent = nullptr);

    std::optional<DesktopColorScheme> colorScheme() const;
    // Whether the desktop animates; none when no setting can be read.
    std::optional<bool> animationsEnabled() const;

    // Subscribes to the portal's change signal (D-Bus reader only); later
    // changes are announced by the signals below.
    void startWatching();

    // Interpreting raw portal values (nested variants are unwrapped).
    static std::optional<DesktopColorScheme> parseColorScheme(const QVariant &value);
    static std::optional<bool> parseBool(const QVariant &value);
    static QVariant unwrap(const QVariant &value);

    // Whether this session has a message bus to join: its address is given,
    // or the bus socket sits in the runtime folder. Without one the portal
    // cannot be there, and asking would only have libdbus start a bus of its
    // own (forking "dbus-launch") while the window waits.
    static bool sessionBusConfigured();

    // Feeds a change as the portal reports it (also used by the D-Bus slot).
    void handleSettingChanged(const QString &nameSpace, const QString &key, const QVariant &value);

    static QString appearanceNamespace() { return QStringLiteral("org.freedesktop.appearance"); }
    static QString colorSchemeKey() { return QStringLiteral("color-scheme"); }
    static QString interfaceNamespace() { return QStringLiteral("org.gnome.desktop.interface"); }
    static QString animationsKey() { return QStringLiteral("enable-animations"); }

Q_SIGNALS:
    void colorSchemeChanged(DesktopColorScheme scheme);
    void animationsEnabledChanged(bool enabled);

private Q_SLOTS:
    void onPortalSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    static std::optional<QVariant> readOverDBus(const QString &nameSpace, const QString &key);

    Reader m_reader;
    bool m_usesDBus = false;
    bool m_watching = false;
};
