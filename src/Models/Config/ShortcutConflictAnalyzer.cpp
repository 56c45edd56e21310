#include "Models/Config/ShortcutConflictAnalyzer.h"

#include "Localization/L10nKeys.h"

#include <QHash>
#include <QStringList>

namespace {

// The fixed modifier order of canonical texts.
struct ModifierName {
    KeyPress::Modifier flag;
    QLatin1String name;
};
constexpr ModifierName modifierOrder[] = {
    {KeyPress::control, QLatin1String("ctrl")},
    {KeyPress::option, QLatin1String("alt")},
    {KeyPress::shift, QLatin1String("shift")},
    {KeyPress::command, QLatin1String("cmd")},
};

// The modifier a piece names, or 0 for a key piece.
unsigned modifierOf(const QString &piece)
{
    if (piece == u"cmd" || piece == u"command")
        return KeyPress::command;
    if (piece == u"alt" || piece == u"option")
        return KeyPress::option;
    if (piece == u"ctrl" || piece == u"control")
        return KeyPress::control;
    if (piece == u"shift")
        return KeyPress::shift;
    return 0;
}

QString join(unsigned modifiers, const QStringList &keys)
{
    QString out;
    for (const auto &[flag, name] : modifierOrder) {
        if (!(modifiers & flag))
            continue;
        if (!out.isEmpty())
            out += u'+';
        out += name;
    }
    for (const QString &key : keys) {
        if (!out.isEmpty())
            out += u'+';
        out += key;
    }
    return out;
}

} // namespace

const QList<ShortcutConflictAnalyzer::FixedShortcut> &ShortcutConflictAnalyzer::fixedShortcuts()
{
    namespace K = L10nKeys::Shortcuts;
    static const QList<FixedShortcut> table{
        {K::fixedTogglePlay, QStringLiteral("space")},
        {K::fixedCancelEditing, QStringLiteral("esc")},
        {K::fixedToggleZoom, QStringLiteral("shift+z")},
        {K::fixedMoveNearestCutPoint, QStringLiteral("shift+s")},
        {K::fixedMarkExportType, QStringLiteral("cmd+f")},
        {K::fixedMarkDeprecated, QStringLiteral("cmd+d")},
        {K::fixedMarkPreviousExportType, QStringLiteral("shift+cmd+f")},
        {K::fixedDeprecatePrevious, QStringLiteral("shift+cmd+d")},
        {K::fixedUndo, QStringLiteral("cmd+z")},
        {K::fixedRedo, QStringLiteral("shift+cmd+z")},
        {K::fixedOpenVideo, QStringLiteral("cmd+o")},
    };
    return table;
}

QString ShortcutConflictAnalyzer::normalize(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QString lower = trimmed.toLower();
    if (lower == u"space")
        return QStringLiteral("space");
    if (trimmed == QString(QChar(KeyPress::escapeCharacter)) || lower == u"esc" || lower == u"escape")
        return QStringLiteral("esc");

    unsigned modifiers = 0;
    QStringList keys;
    for (const QString &raw : trimmed.split(u'+', Qt::SkipEmptyParts)) {
        const QString piece = raw.trimmed().toLower();
        if (piece.isEmpty())
            continue;
        if (const unsigned modifier = modifierOf(piece))
            modifiers |= modifier;
        else
            keys.append(piece);
    }
    return join(modifiers, keys);
}

QString ShortcutConflictAnalyzer::canonical(unsigned modifiers, const QString &key)
{
    return join(modifiers, key.isEmpty() ? QStringList() : QStringList{key});
}

std::map<ShortcutSlot, ShortcutConflict> ShortcutConflictAnalyzer::conflicts(const Shortcuts &shortcuts)
{
    const QList<ShortcutSlot> slots = ShortcutSlots::all();
    QHash<ShortcutSlot, QString> keyOf;
    QHash<QString, QList<ShortcutSlot>> groups;
    for (ShortcutSlot slot : slots) {
        const QString key = normalize(ShortcutSlots::value(slot, shortcuts));
        keyOf.insert(slot, key);
        if (!key.isEmpty())
            groups[key].append(slot);
    }

    std::map<ShortcutSlot, ShortcutConflict> result;
    for (ShortcutSlot slot : slots) {
        const QList<ShortcutSlot> &group = groups.value(keyOf.value(slot));
        if (group.size() < 2)
            continue;
        QList<ShortcutSlot> others = group;
        others.removeAll(slot);
        result.insert_or_assign(slot, ShortcutConflict::duplicate(std::move(others)));
    }

    static const QStringList speedPresetKeys{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                             QStringLiteral("4"), QStringLiteral("5")};
    for (ShortcutSlot slot : slots) {
        const QString &key = keyOf[slot];
        if (key.isEmpty())
            continue;
        bool reserved = false;
        for (const FixedShortcut &fixed : fixedShortcuts()) {
            if (fixed.key == key) {
                result.insert_or_assign(slot, ShortcutConflict::fixed(fixed.labelKey));
                reserved = true;
                break;
            }
        }
        if (!reserved && speedPresetKeys.contains(key))
            result.insert_or_assign(slot, ShortcutConflict::speedPreset());
    }
    return result;
}
