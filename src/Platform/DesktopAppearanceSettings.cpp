/*
 * Reads two desktop settings and follows their changes, with the same parsers for both paths. A
 * read goes through m_reader, either the blocking D-Bus call or a function handed in, and its raw
 * variant is then unwrapped and converted. After startWatching() the portal's signal arrives at
 * the slot, handleSettingChanged() picks the setting by namespace and key, and a value that parses
 * is emitted. Nothing is cached, so each read asks again.
 */
#include "Platform/DesktopAppearanceSettings.h"

#include "Foundation/AppLog.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
// A portal that does not answer promptly is treated as absent: start-up must
// not wait on it.
constexpr int kTimeoutMs = 400;

} // namespace

// This constructor alone sets m_usesDBus, without which startWatching() does nothing.
DesktopAppearanceSettings::DesktopAppearanceSettings(QObject *parent)
    : QObject(parent), m_reader(&DesktopAppearanceSettings::readOverDBus), m_usesDBus(true)
{
}

DesktopAppearanceSettings::DesktopAppearanceSettings(Reader reader, QObject *parent)
    : QObject(parent), m_reader(std::move(reader))
{
}

// Peels off one wrapper per round, be it a QDBusVariant or a still undecoded QDBusArgument that
// holds one, and stops at the first other value. After four rounds it gives up, so a value nested
// deeper comes back still wrapped.
QVariant DesktopAppearanceSettings::unwrap(const QVariant &value)
{
    QVariant v = value;
    // The portal's Read wraps the value in one more variant than ReadOne does.
    for (int depth = 0; depth < 4; ++depth) {
        if (v.canConvert<QDBusVariant>() && v.metaType() == QMetaType::fromType<QDBusVariant>()) {
            v = v.value<QDBusVariant>().variant();
            continue;
        }
        if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
            const auto arg = v.value<QDBusArgument>();
            if (arg.currentType() == QDBusArgument::VariantType) {
                QDBusVariant inner;
                arg >> inner;
                v = inner.variant();
                continue;
            }
        }
        break;
    }
    return v;
}

std::optional<DesktopColorScheme> DesktopAppearanceSettings::parseColorScheme(const QVariant &value)
{
    const QVariant v = unwrap(value);
    bool ok = false;
    const uint n = v.toUInt(&ok);
    // Something that is not a number is unreadable and gives none, while an unknown number reads
    // as no preference: the text "dark" gives nullopt, 7 gives noPreference.
    if (!ok)
        return std::nullopt;
    switch (n) {
    case 0: return DesktopColorScheme::noPreference;
    case 1: return DesktopColorScheme::preferDark;
    case 2: return DesktopColorScheme::preferLight;
    default: return DesktopColorScheme::noPreference; // unknown future values mean no preference
    }
}

std::optional<bool> DesktopAppearanceSettings::parseBool(const QVariant &value)
{
    const QVariant v = unwrap(value);
    // The exact type is required because toBool() would convert numbers and text as well; an
    // integer 1 gives none.
    if (v.metaType() == QMetaType::fromType<bool>())
        return v.toBool();
    return std::nullopt;
}

bool DesktopAppearanceSettings::sessionBusConfigured()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
}

std::optional<QVariant> DesktopAppearanceSettings::readOverDBus(const QString &nameSpace, const QString &key)
{
    // Must come before sessionBus(), since that call already tries to connect.
    if (!sessionBusConfigured())
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    // Read is reached only when ReadOne was refused as unknown. A timeout carries another error
    // name and ends the search, so a silent portal costs one wait of 400 ms, not two.
    for (const QString &method : {QStringLiteral("ReadOne"), QStringLiteral("Read")}) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
        call << nameSpace << key;
        const QDBusMessage reply = bus.call(call, QDBus::Block, kTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            return reply.arguments().constFirst();
        // An older portal has no ReadOne: try Read; a missing setting or no
        // portal at all ends the search.
        if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<DesktopColorScheme> DesktopAppearanceSettings::colorScheme() const
{
    const auto raw = m_reader(appearanceNamespace(), colorSchemeKey());
    if (!raw)
        return std::nullopt;
    return parseColorScheme(*raw);
}

std::optional<bool> DesktopAppearanceSettings::animationsEnabled() const
{
    const auto raw = m_reader(interfaceNamespace(), animationsKey());
    if (!raw)
        return std::nullopt;
    return parseBool(*raw);
}

void DesktopAppearanceSettings::startWatching()
{
    // A repeated call ends here once the connection stands, so no change is announced twice. A
    // failed connect leaves m_watching false, and a later call tries again.
    if (!m_usesDBus || m_watching || !sessionBusConfigured())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The slot is looked up by this text at run time, so its name and parameter types must be kept
    // in step with the declaration by hand.
    m_watching = bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                             SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
    if (!m_watching)
        qCInfo(AppLog::config) << "desktop appearance changes are not followed: no settings portal";
}

void DesktopAppearanceSettings::onPortalSettingChanged(const QString &nameSpace, const QString &key,
                                                       const QDBusVariant &value)
{
    handleSettingChanged(nameSpace, key, value.variant());
}

void DesktopAppearanceSettings::handleSettingChanged(const QString &nameSpace, const QString &key,
                                                     const QVariant &value)
{
    // The subscription is not limited to these two settings, so namespace and key must both match.
    // A value that does not parse is dropped without a signal.
    if (nameSpace == appearanceNamespace() && key == colorSchemeKey()) {
        if (const auto scheme = parseColorScheme(value))
            Q_EMIT colorSchemeChanged(*scheme);
    } else if (nameSpace == interfaceNamespace() && key == animationsKey()) {
        if (const auto enabled = parseBool(value))
            Q_EMIT animationsEnabledChanged(*enabled);
    }
}
