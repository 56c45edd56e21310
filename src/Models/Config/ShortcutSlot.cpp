/*
 * Connects each slot with the Shortcuts field it edits and with the keys for its label and
 * placeholder. Reading, writing and labelling all go through the one switch in facts, so a slot
 * cannot be read from one field and written to another. Placeholders have a separate switch.
 */
#include "Models/Config/ShortcutSlot.h"

#include "Localization/L10nKeys/Shortcuts.h"

namespace {

struct SlotFacts {
    // A pointer to member names the field without a record; value and setValue apply it to the
    // record they are given.
    QString Shortcuts::*field;
    const L10nKey *label;
};

SlotFacts facts(ShortcutSlot slot)
{
    namespace K = L10nKeys::Shortcuts;
    switch (slot) {
    case ShortcutSlot::togglePlay: return {&Shortcuts::togglePlay, &K::actionTogglePlay};
    case ShortcutSlot::fastForward: return {&Shortcuts::fastForward, &K::actionFastForward};
    case ShortcutSlot::rewind: return {&Shortcuts::rewind, &K::actionRewind};
    case ShortcutSlot::nextFrame: return {&Shortcuts::nextFrame, &K::actionNextFrame};
    case ShortcutSlot::previousFrame: return {&Shortcuts::previousFrame, &K::actionPreviousFrame};
    case ShortcutSlot::addCutPoint: return {&Shortcuts::addCutPoint, &K::actionAddCutPoint};
    case ShortcutSlot::increaseSpeed: return {&Shortcuts::increaseSpeed, &K::actionIncreaseSpeed};
    case ShortcutSlot::decreaseSpeed: return {&Shortcuts::decreaseSpeed, &K::actionDecreaseSpeed};
    case ShortcutSlot::undoCutPoint: return {&Shortcuts::undoCutPoint, &K::actionUndoCutPoint};
    case ShortcutSlot::customFunction: return {&Shortcuts::customFunction, &K::actionCustomFunction};
    case ShortcutSlot::previousSegment: return {&Shortcuts::previousSegment, &K::actionPreviousSegment};
    case ShortcutSlot::nextSegment: return {&Shortcuts::nextSegment, &K::actionNextSegment};
    }
    // A value outside the enumeration acts as togglePlay, so setValue with such a value would
    // overwrite the play shortcut.
    return {&Shortcuts::togglePlay, &K::actionTogglePlay};
}

} // namespace

namespace ShortcutSlots {

QList<ShortcutSlot> all()
{
    return allCases<ShortcutSlot>();
}

const L10nKey &labelKey(ShortcutSlot slot)
{
    // The temporary facts object only points at the key, so the returned reference outlives it.
    return *facts(slot).label;
}

const L10nKey &placeholderKey(ShortcutSlot slot)
{
    namespace K = L10nKeys::Shortcuts;
    switch (slot) {
    case ShortcutSlot::togglePlay: return K::placeholderSpaceFixed;
    case ShortcutSlot::customFunction: return K::placeholderExample;
    default: return K::placeholderInput;
    }
}

const QString &value(ShortcutSlot slot, const Shortcuts &shortcuts)
{
    // Refers into the caller's record: it is valid only while that record lives, and a later
    // setValue on the slot shows through it.
    return shortcuts.*(facts(slot).field);
}

void setValue(ShortcutSlot slot, const QString &text, Shortcuts &shortcuts)
{
    shortcuts.*(facts(slot).field) = text;
}

} // namespace ShortcutSlots
