#pragma once

#include "Localization/L10nKeys/L10nKey.h"
#include "Models/Config/Shortcuts.h"
#include "Models/RawValueEnum.h"

#include <QList>

// The twelve configurable keyboard actions of the main window, in the order
// the shortcut settings lists them (which differs from the field order of
// Shortcuts). A slot's stored name is its case name; it reads and writes the
// Shortcuts field of the same name.
enum class ShortcutSlot {
    togglePlay,
    fastForward,
    rewind,
    nextFrame,
    previousFrame,
    addCutPoint,
    increaseSpeed,
    decreaseSpeed,
    undoCutPoint,
    customFunction,
    previousSegment,
    nextSegment,
};

template <>
struct RawValueTable<ShortcutSlot> {
    static constexpr std::string_view typeName = "ShortcutSlot";
    static constexpr std::array entries = {
        std::pair{ShortcutSlot::togglePlay, std::string_view("togglePlay")},
        std::pair{ShortcutSlot::fastForward, std::string_view("fastForward")},
        std::pair{ShortcutSlot::rewind, std::string_view("rewind")},
        std::pair{ShortcutSlot::nextFrame, std::string_view("nextFrame")},
        std::pair{ShortcutSlot::previousFrame, std::string_view("previousFrame")},
        std::pair{ShortcutSlot::addCutPoint, std::string_view("addCutPoint")},
        std::pair{ShortcutSlot::increaseSpeed, std::string_view("increaseSpeed")},
        std::pair{ShortcutSlot::decreaseSpeed, std::string_view("decreaseSpeed")},
        std::pair{ShortcutSlot::undoCutPoint, std::string_view("undoCutPoint")},
        std::pair{ShortcutSlot::customFunction, std::string_view("customFunction")},
        std::pair{ShortcutSlot::previousSegment, std::string_view("previousSegment")},
        std::pair{ShortcutSlot::nextSegment, std::string_view("nextSegment")},
    };
};

inline size_t qHash(ShortcutSlot slot, size_t seed = 0) noexcept
{
    return qHash(int(slot), seed);
}

namespace ShortcutSlots {

// Every slot in listing order.
QList<ShortcutSlot> all();
// "shortcuts.action.<case name>".
const L10nKey &labelKey(ShortcutSlot slot);
// The hint of the slot's empty field: the fixed Space for play, an example
// with modifiers for the custom function, a plain prompt for the others.
const L10nKey &placeholderKey(ShortcutSlot slot);
// The slot's stored key text, unchanged.
const QString &value(ShortcutSlot slot, const Shortcuts &shortcuts);
// Stores `text` unchanged in the slot's field; the caller saves the record.
void setValue(ShortcutSlot slot, const QString &text, Shortcuts &shortcuts);

} // namespace ShortcutSlots
