/*
 * Reduces shortcut texts to one canonical spelling, so that two shortcuts can be compared as plain
 * strings. Typed texts enter through normalize and key presses through canonical, and both finish
 * in join, which settles the order. The fixed table is written in that spelling by hand and is
 * compared as it stands. Conflict detection builds on this in passes: group the slots by canonical
 * key, record duplicates, then let reserved keys and preset digits replace what was recorded.
 */
#include "Models/Config/ShortcutConflictAnalyzer.h"

#include "Localization/L10nKeys/Shortcuts.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <iterator>

namespace {

// The fixed modifier order of canonical texts, with the cap the help shows.
struct ModifierName {
    KeyPress::Modifier flag;
    QLatin1String name;
    QLatin1String cap;
};
// The row order is the order in which join writes modifiers. The texts in fixedShortcuts follow it
// too, so moving a row here means respelling entries such as "shift+cmd+z". Each name must also be
// one that modifierOf knows, because keycaps parses join's output again.
constexpr ModifierName modifierOrder[] = {
    {KeyPress::super, QLatin1String("super"), QLatin1String("Super")},
    {KeyPress::option, QLatin1String("alt"), QLatin1String("Alt")},
    {KeyPress::shift, QLatin1String("shift"), QLatin1String("Shift")},
    {KeyPress::command, QLatin1String("cmd"), QLatin1String("Ctrl")},
};

// The modifier a piece names, or 0 for a key piece. The Ctrl key is what the
// stored texts call "cmd", so "ctrl" typed here is that same key; the Super
// (Windows, Meta) key has names of its own.
unsigned modifierOf(const QString &piece)
{
    if (piece == u"cmd" || piece == u"command" || piece == u"ctrl" || piece == u"control")
        return KeyPress::command;
    if (piece == u"alt" || piece == u"option")
        return KeyPress::option;
    if (piece == u"super" || piece == u"meta" || piece == u"win")
        return KeyPress::super;
    if (piece == u"shift")
        return KeyPress::shift;
    return 0;
}

// Walks the table rather than the typed text, so typing order and repeated modifiers leave no
// trace. A plus is added only once there is text before it: shift and command with "z" grow as
// "shift", "shift+cmd", "shift+cmd+z".
QString join(unsigned modifiers, const QStringList &keys)
{
    QString out;
    for (const ModifierName &modifier : modifierOrder) {
        if (!(modifiers & modifier.flag))
            continue;
        if (!out.isEmpty())
            out += u'+';
        out += modifier.name;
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
    // Keys here must already be canonical, since nothing normalizes them before they are compared;
    // "cmd+shift+z" would never match. The shortcut help has two rows because "cmd+?" and
    // "shift+cmd+?" are different strings.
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
        {K::fixedQuit, QStringLiteral("cmd+q")},
        {K::fixedSettings, QStringLiteral("cmd+,")},
        {K::fixedShortcutHelp, QStringLiteral("cmd+?")},
        {K::fixedShortcutHelp, QStringLiteral("shift+cmd+?")},
        {K::fixedFullScreen, QStringLiteral("f11")},
        {K::fixedCopy, QStringLiteral("cmd+c")},
        {K::fixedCut, QStringLiteral("cmd+x")},
        {K::fixedPaste, QStringLiteral("cmd+v")},
        {K::fixedSelectAll, QStringLiteral("cmd+a")},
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
    // The escape character itself and both spellings have to end as one text, or the same key
    // would count as different shortcuts.
    if (trimmed == QString(QChar(KeyPress::escapeCharacter)) || lower == u"esc" || lower == u"escape")
        return QStringLiteral("esc");

    unsigned modifiers = 0;
    QStringList keys;
    // Splitting at every plus means a plus can never be a key piece: "cmd++" comes out as "cmd".
    // For "Ctrl + Shift + Z" the loop collects command and shift as flags and "z" as the key, and
    // join returns "shift+cmd+z".
    for (const QString &raw : trimmed.split(u'+', Qt::SkipEmptyParts)) {
        const QString piece = raw.trimmed().toLower();
        // SkipEmptyParts drops only parts of no length; a part of spaces, as in "a+ +b", becomes
        // empty after trimming and is dropped here.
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

bool ShortcutConflictAnalyzer::isFixed(const QString &canonicalKey)
{
    // Compares exact strings, so the caller must pass canonical text: "Ctrl+Z" is not found,
    // "cmd+z" is.
    for (const FixedShortcut &fixed : fixedShortcuts()) {
        if (fixed.key == canonicalKey)
            return true;
    }
    return false;
}

QStringList ShortcutConflictAnalyzer::keycaps(const QString &text)
{
    // Must come before normalize, which would trim the space away and leave nothing to show.
    if (text == u" ")
        return {QStringLiteral("Space")};
    const QString key = normalize(text);
    if (key.isEmpty())
        return {text.toUpper()};
    QStringList caps;
    for (const QString &piece : key.split(u'+')) {
        const unsigned modifier = modifierOf(piece);
        // A key piece gives the value 0, so the test below asks for a nonzero modifier before it
        // uses the row found. The cap can differ from the stored name: "cmd" is shown as "Ctrl".
        const auto named = std::find_if(std::begin(modifierOrder), std::end(modifierOrder),
                                        [&](const ModifierName &m) { return m.flag == modifier; });
        if (modifier && named != std::end(modifierOrder))
            caps.append(named->cap);
        else if (piece == u"space")
            caps.append(QStringLiteral("Space"));
        else if (piece == u"esc")
            caps.append(QStringLiteral("Esc"));
        else
            caps.append(piece.toUpper());
    }
    return caps;
}

std::map<ShortcutSlot, ShortcutConflict> ShortcutConflictAnalyzer::conflicts(const Shortcuts &shortcuts)
{
    const QList<ShortcutSlot> slots = ShortcutSlots::all();
    QHash<ShortcutSlot, QString> keyOf;
    QHash<QString, QList<ShortcutSlot>> groups;
    for (ShortcutSlot slot : slots) {
        // Grouping by canonical key makes "Ctrl+K" in one slot and "cmd+k" in another land in the
        // same group.
        const QString key = normalize(ShortcutSlots::value(slot, shortcuts));
        keyOf.insert(slot, key);
        // Blank slots stay out of the groups; otherwise two unset shortcuts would be reported as
        // duplicates of each other.
        if (!key.isEmpty())
            groups[key].append(slot);
    }

    std::map<ShortcutSlot, ShortcutConflict> result;
    for (ShortcutSlot slot : slots) {
        // A blank slot finds no group and gets an empty list, so the size test skips it as well.
        const QList<ShortcutSlot> &group = groups.value(keyOf.value(slot));
        if (group.size() < 2)
            continue;
        // Works on a copy, as the other slots of the group still need the full list. With three
        // slots on one key, each ends up naming the other two.
        QList<ShortcutSlot> others = group;
        others.removeAll(slot);
        result.insert_or_assign(slot, ShortcutConflict::duplicate(std::move(others)));
    }

    // Only the bare digits count; "cmd+1" is a different canonical text and stays free.
    static const QStringList speedPresetKeys{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                             QStringLiteral("4"), QStringLiteral("5")};
    // Runs after the duplicate pass because insert_or_assign replaces earlier entries: two slots
    // that both hold "cmd+z" are first marked duplicate, then both end as fixed.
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
