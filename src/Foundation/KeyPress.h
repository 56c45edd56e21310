#pragma once

#include <QString>

// One key press as the keyboard handling sees it, free of any widget toolkit,
// so the shortcut logic runs and is tested without a display.
//
// The modifier names follow the stored shortcut texts: "cmd" is the Command
// key of those texts, held as Ctrl on this platform (and typed "ctrl" as
// well); `super` is the Super (Meta, Windows) key, `option` is Alt.
struct KeyPress {
    enum Modifier : unsigned {
        shift = 0x1,
        super = 0x2,
        option = 0x4,
        command = 0x8,
    };

    // The Escape key's character.
    static constexpr char16_t escapeCharacter = u'\x1b';

    // The pressed key's character ignoring every modifier but Shift, in lower
    // case ("k" for Shift+K, "!" for Shift+1); " " for Space, U+001B for
    // Escape; empty for a key without a character (arrows, function keys,
    // Tab, Return).
    QString text;
    // The Modifier flags held.
    unsigned modifiers = 0;

    bool isHeld(Modifier modifier) const { return (modifiers & modifier) != 0; }
    // Exactly these modifiers, no other.
    bool holdsOnly(unsigned set) const { return modifiers == set; }

    friend bool operator==(const KeyPress &, const KeyPress &) = default;
};
