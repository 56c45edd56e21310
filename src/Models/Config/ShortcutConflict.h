#pragma once

#include "Localization/L10nKeys/L10nKey.h"
#include "Models/Config/ShortcutSlot.h"

#include <QList>

#include <optional>

// Why a configurable shortcut cannot work as stored: it shares its key with
// other slots, it is a key the application reserves, or it is a digit that
// chooses a speed preset.
struct ShortcutConflict {
    enum class Kind { duplicate, fixed, speedPreset };

    Kind kind = Kind::duplicate;
    // duplicate: the other slots on the same key, in slot order.
    QList<ShortcutSlot> others;
    // fixed: the label of the reserved key.
    std::optional<L10nKey> fixedLabel;

    static ShortcutConflict duplicate(QList<ShortcutSlot> others) { return {Kind::duplicate, std::move(others), {}}; }
    static ShortcutConflict fixed(const L10nKey &label) { return {Kind::fixed, {}, label}; }
    static ShortcutConflict speedPreset() { return {Kind::speedPreset, {}, {}}; }

    friend bool operator==(const ShortcutConflict &, const ShortcutConflict &) = default;
};
