#pragma once

#include "Foundation/KeyPress.h"
#include "Localization/L10nKeys/L10nKey.h"
#include "Models/Config/ShortcutConflict.h"
#include "Models/Config/Shortcuts.h"
#include "Models/Config/ShortcutSlot.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <map>

// The canonical form of shortcut texts and the clashes between the configured
// slots and the keys the application reserves. The canonical form is what the
// keyboard manager matches presses against, so a text the settings accept
// (in any letter case, with spaces, with modifiers) is also what fires.
class ShortcutConflictAnalyzer
{
public:
    // A key the application keeps for itself, with the label of what it does.
    struct FixedShortcut {
        L10nKey labelKey;
        QString key; // canonical
    };

    ShortcutConflictAnalyzer() = delete;

    // The fixed keys of the keyboard manager, then the menu's Undo, Redo and
    // Open Video, then the other menu keys (Quit, Settings, the shortcut help,
    // full screen) and the system's editing keys (Copy, Cut, Paste, Select All).
    static const QList<FixedShortcut> &fixedShortcuts();
    // Whether a canonical key is one of fixedShortcuts().
    static bool isFixed(const QString &canonicalKey);

    // The canonical text of a typed key text: trimmed, lower case, "space" and
    // "esc" spelled out, modifiers first in the order super, alt, shift, cmd,
    // repeats of a modifier dropped, the key pieces kept in order, all joined
    // with "+". "cmd" is the Ctrl key: "ctrl", "control", "cmd" and "command"
    // all name it; "super", "meta" and "win" name the Super key; "alt" and
    // "option" the Alt key. Empty for blank text or a lone "+".
    static QString normalize(const QString &text);

    // The key caps of a typed key text as the help shows them, one per piece
    // of its canonical form: "Ctrl", "Alt", "Shift", "Super" for the
    // modifiers (in canonical order), "Space", "Esc", else the key in upper
    // case ("ctrl+z" gives Ctrl, Z). A single space is "Space"; a text with no
    // canonical form is one cap of the text in upper case.
    static QStringList keycaps(const QString &text);

    // The canonical text of a key press with `modifiers` (KeyPress flags) and
    // the key piece `key` (already lower case; "space", "esc" or one
    // character). Joins exactly as normalize() does.
    static QString canonical(unsigned modifiers, const QString &key);

    // The conflict of every slot that has one, by slot. A slot with an empty
    // (or blank) text never conflicts.
    static std::map<ShortcutSlot, ShortcutConflict> conflicts(const Shortcuts &shortcuts);
};
