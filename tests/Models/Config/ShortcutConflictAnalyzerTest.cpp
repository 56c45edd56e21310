// Shortcut slots, the canonical form of key texts and the clashes the
// shortcut settings report.
#include "Localization/L10nKeys/Shortcuts.h"
#include "Models/Config/ShortcutConflictAnalyzer.h"
#include "Models/Config/ShortcutSlot.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using S = ShortcutSlot;

// Starts from the default keys and changes only the slots given, so a test text can also clash
// with a slot it does not mention. The texts go in as typed, without being normalized.
Shortcuts with(std::initializer_list<std::pair<ShortcutSlot, QString>> changes)
{
    Shortcuts shortcuts;
    for (const auto &[slot, text] : changes)
        ShortcutSlots::setValue(slot, text, shortcuts);
    return shortcuts;
}

// Flattens the conflicts into one line so that a test can compare them with a single string. The
// map is sorted by slot, so the order of the changes in a test row has no effect on the text. Each
// entry ends in "; " and each duplicate partner is followed by a space, which is why the expected
// strings have spaces before the closing parenthesis and at the end.
std::string describe(const std::map<ShortcutSlot, ShortcutConflict> &conflicts)
{
    std::string out;
    for (const auto &[slot, conflict] : conflicts) {
        out += rawValueUtf8(slot) + ":";
        switch (conflict.kind) {
        case ShortcutConflict::Kind::duplicate:
            out += "duplicate(";
            for (ShortcutSlot other : conflict.others)
                out += rawValueUtf8(other) + " ";
            out += ")";
            break;
        case ShortcutConflict::Kind::fixed:
            // fixedLabel is dereferenced only for this kind, so a fixed conflict has to carry a
            // label.
            out += "fixed(" + conflict.fixedLabel->rawValue().toStdString() + ")";
            break;
        case ShortcutConflict::Kind::speedPreset:
            out += "speedPreset";
            break;
        }
        out += "; ";
    }
    return out;
}

} // namespace

TEST(ShortcutSlot, ListsTheTwelveSlotsInSettingsOrderWithTheirFieldsAndLabels)
{
    const QList<ShortcutSlot> expected{S::togglePlay,    S::fastForward,   S::rewind,        S::nextFrame,
                                       S::previousFrame, S::addCutPoint,   S::increaseSpeed, S::decreaseSpeed,
                                       S::undoCutPoint,  S::customFunction, S::previousSegment, S::nextSegment};
    // Must stop the test on a mismatch, because the loop below pairs slots and default keys by
    // index.
    ASSERT_EQ(ShortcutSlots::all(), expected);

    // In the same order as the slots above: "k" belongs to togglePlay and "e" to nextSegment.
    const QStringList defaults{"k", "l", "j", "c", "z", "x", "d", "a", "s", "f", "q", "e"};
    const Shortcuts shortcuts;
    for (int i = 0; i < expected.size(); ++i) {
        const ShortcutSlot slot = expected[i];
        const QString name = rawValue(slot);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(ShortcutSlots::value(slot, shortcuts), defaults[i]);
        // The label key is the slot's raw name behind a fixed prefix, for example
        // shortcuts.action.togglePlay, so renaming a raw value also changes the label that is
        // looked up.
        EXPECT_EQ(ShortcutSlots::labelKey(slot).rawValue(), QStringLiteral("shortcuts.action.") + name);
        EXPECT_EQ(fromRawValue<ShortcutSlot>(name), slot);
    }
    // Raw names match exactly; neither case nor spaces are forgiven, unlike in key texts.
    EXPECT_FALSE(fromRawValue<ShortcutSlot>(QStringLiteral("TogglePlay")).has_value());
    EXPECT_FALSE(fromRawValue<ShortcutSlot>(QStringLiteral(" togglePlay")).has_value());
}

TEST(ShortcutSlot, SetValueStoresTheTextUntouchedInItsOwnFieldOnly)
{
    for (ShortcutSlot slot : ShortcutSlots::all()) {
        SCOPED_TRACE(rawValueUtf8(slot));
        // A new object for each slot, so that a write made for an earlier slot cannot hide one
        // that lands in the wrong field.
        Shortcuts shortcuts;
        ShortcutSlots::setValue(slot, QStringLiteral("  Shift + K "), shortcuts);
        // Storing does not normalize: spaces and capitals come back as typed, and the canonical
        // form is worked out only when texts are compared.
        EXPECT_EQ(ShortcutSlots::value(slot, shortcuts), QStringLiteral("  Shift + K "));
        for (ShortcutSlot other : ShortcutSlots::all()) {
            if (other != slot) {
                EXPECT_EQ(ShortcutSlots::value(other, shortcuts), ShortcutSlots::value(other, Shortcuts()));
            }
        }
    }
}

TEST(ShortcutConflictAnalyzer, NormalizesKeyTextsToOneCanonicalForm)
{
    // The text is split at "+", and the parts are trimmed and put in lower case. Modifiers come
    // first in the fixed order super, alt, shift, cmd, each at most once, so
    // "control+alt+shift+super+k" becomes "super+alt+shift+cmd+k". Other parts keep their order
    // and repeats: "b+a" is not "a+b", and "k+k" stays. Empty parts vanish, so "shift++" is
    // "shift" and "+" is blank, which means a plus key cannot be named. The escape character is
    // read as "esc", but character 1 is neither blank nor an alias and stays.
    const struct {
        QString text;
        QString canonical;
    } cases[] = {
        {"k", "k"},
        {"K", "k"},
        {" k ", "k"},
        {"\tk\n", "k"},
        {" command + shift + z ", "shift+cmd+z"},
        {"Cmd+Shift+Z", "shift+cmd+z"},
        {"shift+cmd+z", "shift+cmd+z"},
        {"command+option+k", "alt+cmd+k"},
        // Ctrl is the key the stored texts call "cmd": typed either way it is one key.
        {"ctrl+z", "cmd+z"},
        {"Control + Shift + Z", "shift+cmd+z"},
        {"cmd+ctrl+k", "cmd+k"},
        {"super+k", "super+k"},
        {"Meta+k", "super+k"},
        {"win+k", "super+k"},
        {"control+alt+shift+super+k", "super+alt+shift+cmd+k"},
        {"cmd+cmd+k", "cmd+k"},
        {"shift+x", "shift+x"},
        {"x+shift", "shift+x"},
        {"a+b", "a+b"},
        {"b+a", "b+a"},
        {"k+k", "k+k"},
        {"ab", "ab"},
        {"shift", "shift"},
        {"escape", "esc"},
        {"ESCAPE", "esc"},
        {"Esc", "esc"},
        {QString(QChar(0x1b)), "esc"},
        {"Space", "space"},
        {" SPACE ", "space"},
        {"shift+space", "shift+space"},
        {"+", ""},
        {"++", ""},
        {"+ +", ""},
        {"", ""},
        {"   ", ""},
        {"\n", ""},
        {"shift++", "shift"},
        {QString(QChar(0x01)), QString(QChar(0x01))},
        {"Ä", "ä"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ShortcutConflictAnalyzer::normalize(c.text), c.canonical);
    }
}

// A pressed key and a stored text are matched by comparing canonical strings, so both functions
// must agree on modifier order and names. A change to one that is not made in the other would stop
// shortcuts from matching.
TEST(ShortcutConflictAnalyzer, CanonicalFormOfAPressJoinsLikeNormalize)
{
    EXPECT_EQ(ShortcutConflictAnalyzer::canonical(0, QStringLiteral("k")), QStringLiteral("k"));
    // Flags carry no order, while the text lists its modifiers after the key; both sides still
    // come out as "super+alt+shift+cmd+k".
    EXPECT_EQ(ShortcutConflictAnalyzer::canonical(KeyPress::command | KeyPress::shift | KeyPress::option |
                                                      KeyPress::super,
                                                  QStringLiteral("k")),
              ShortcutConflictAnalyzer::normalize(QStringLiteral("k+control+shift+alt+meta")));
    // The press of Ctrl+Z is what "ctrl+z" names.
    EXPECT_EQ(ShortcutConflictAnalyzer::canonical(KeyPress::command, QStringLiteral("z")),
              ShortcutConflictAnalyzer::normalize(QStringLiteral("ctrl+z")));
    EXPECT_EQ(ShortcutConflictAnalyzer::canonical(KeyPress::shift, QStringLiteral("space")),
              ShortcutConflictAnalyzer::normalize(QStringLiteral("Shift + Space")));
}

TEST(ShortcutConflictAnalyzer, FixedKeysAreTheManagersKeysThenTheMenus)
{
    namespace K = L10nKeys::Shortcuts;
    // Order counts here, since the rows are compared by index. The help shortcut has two rows
    // under one label, with and without shift, so a clash with either is reported under the same
    // name. Undo and redo differ only by shift and must stay separate entries.
    const QList<std::pair<L10nKey, QString>> expected{
        {K::fixedTogglePlay, "space"},
        {K::fixedCancelEditing, "esc"},
        {K::fixedToggleZoom, "shift+z"},
        {K::fixedMoveNearestCutPoint, "shift+s"},
        {K::fixedMarkExportType, "cmd+f"},
        {K::fixedMarkDeprecated, "cmd+d"},
        {K::fixedMarkPreviousExportType, "shift+cmd+f"},
        {K::fixedDeprecatePrevious, "shift+cmd+d"},
        {K::fixedUndo, "cmd+z"},
        {K::fixedRedo, "shift+cmd+z"},
        {K::fixedOpenVideo, "cmd+o"},
        {K::fixedQuit, "cmd+q"},
        {K::fixedSettings, "cmd+,"},
        {K::fixedShortcutHelp, "cmd+?"},
        {K::fixedShortcutHelp, "shift+cmd+?"},
        {K::fixedFullScreen, "f11"},
        {K::fixedCopy, "cmd+c"},
        {K::fixedCut, "cmd+x"},
        {K::fixedPaste, "cmd+v"},
        {K::fixedSelectAll, "cmd+a"},
    };
    const auto &fixed = ShortcutConflictAnalyzer::fixedShortcuts();
    // Stops before the loop if the sizes differ, because both lists are read with the same index.
    ASSERT_EQ(fixed.size(), expected.size());
    for (int i = 0; i < fixed.size(); ++i) {
        EXPECT_EQ(fixed[i].labelKey, expected[i].first) << i;
        EXPECT_EQ(fixed[i].key, expected[i].second) << i;
        // Every fixed key is already canonical.
        EXPECT_EQ(ShortcutConflictAnalyzer::normalize(fixed[i].key), fixed[i].key) << i;
    }
}

// Covers how one conflict is chosen for each slot. A fixed key or a speed preset digit wins over a
// duplicate: with "esc" and "Escape" both slots report the fixed key, not each other, and with "1"
// and " 1" both report speedPreset. Texts that normalize to nothing are left out of the
// comparison, so several blank slots never clash. A text that no press can produce, such as
// "shift" alone, is still compared.
TEST(ShortcutConflictAnalyzer, ReportsDuplicatesReservedKeysAndSpeedPresetDigits)
{
    // Rows set only the slots they need, and the others keep their defaults. In "three on one key"
    // addCutPoint is set to "x", which is its default anyway, while "shift+l" does not clash with
    // the default "l" of fastForward because a modifier makes it another key.
    const struct {
        const char *name;
        Shortcuts shortcuts;
        // Expected output of describe; an empty string means no slot has a conflict.
        std::string conflicts;
    } cases[] = {
        {"defaults", Shortcuts(), ""},
        {"case and spaces", with({{S::togglePlay, "K"}, {S::fastForward, "  k "}}),
         "togglePlay:duplicate(fastForward ); fastForward:duplicate(togglePlay ); "},
        {"three on one key, in slot order",
         with({{S::addCutPoint, "x"}, {S::nextSegment, "X"}, {S::togglePlay, "x"}}),
         "togglePlay:duplicate(addCutPoint nextSegment ); addCutPoint:duplicate(togglePlay nextSegment ); "
         "nextSegment:duplicate(togglePlay addCutPoint ); "},
        {"modifier order and aliases", with({{S::rewind, "shift+cmd+k"}, {S::customFunction, "Command + Shift + K"}}),
         "rewind:duplicate(customFunction ); customFunction:duplicate(rewind ); "},
        {"a modifier changes the key", with({{S::rewind, "shift+l"}}), ""},
        {"mark export type", with({{S::rewind, "command+f"}}), "rewind:fixed(shortcuts.fixed.markExportType); "},
        {"space in any case", with({{S::customFunction, "Space"}}),
         "customFunction:fixed(shortcuts.fixed.togglePlay); "},
        {"menu undo", with({{S::customFunction, "cmd+z"}}), "customFunction:fixed(shortcuts.fixed.undo); "},
        {"menu undo typed with Ctrl", with({{S::addCutPoint, "ctrl+z"}}), "addCutPoint:fixed(shortcuts.fixed.undo); "},
        {"redo typed with Ctrl", with({{S::addCutPoint, "Ctrl+Shift+Z"}}), "addCutPoint:fixed(shortcuts.fixed.redo); "},
        {"copy", with({{S::nextFrame, "ctrl+c"}}), "nextFrame:fixed(shortcuts.fixed.copy); "},
        {"quit", with({{S::rewind, "control+q"}}), "rewind:fixed(shortcuts.fixed.quit); "},
        {"settings", with({{S::rewind, "ctrl+,"}}), "rewind:fixed(shortcuts.fixed.settings); "},
        {"paste, cut and select all",
         with({{S::togglePlay, "ctrl+v"}, {S::fastForward, "ctrl+x"}, {S::rewind, "ctrl+a"}}),
         "togglePlay:fixed(shortcuts.fixed.paste); fastForward:fixed(shortcuts.fixed.cut); "
         "rewind:fixed(shortcuts.fixed.selectAll); "},
        {"full screen", with({{S::nextSegment, "F11"}}), "nextSegment:fixed(shortcuts.fixed.fullScreen); "},
        {"a Super key is no Ctrl key", with({{S::addCutPoint, "super+z"}}), ""},
        {"Ctrl with a free key", with({{S::addCutPoint, "ctrl+k"}}), ""},
        {"ctrl and cmd are one key",
         with({{S::addCutPoint, "ctrl+k"}, {S::nextSegment, "cmd+k"}}),
         "addCutPoint:duplicate(nextSegment ); nextSegment:duplicate(addCutPoint ); "},
        {"mark previous", with({{S::customFunction, "cmd+shift+d"}}),
         "customFunction:fixed(shortcuts.fixed.deprecatePrevious); "},
        {"zoom", with({{S::customFunction, "Shift+Z"}}), "customFunction:fixed(shortcuts.fixed.toggleZoom); "},
        {"fixed wins over duplicate", with({{S::togglePlay, "esc"}, {S::rewind, "Escape"}}),
         "togglePlay:fixed(shortcuts.fixed.cancelEditing); rewind:fixed(shortcuts.fixed.cancelEditing); "},
        {"digit 3", with({{S::nextSegment, "3"}}), "nextSegment:speedPreset; "},
        {"digits win over duplicate", with({{S::togglePlay, "1"}, {S::rewind, " 1"}}),
         "togglePlay:speedPreset; rewind:speedPreset; "},
        {"6 and shift+3 are free", with({{S::nextSegment, "6"}, {S::previousSegment, "shift+3"}}), ""},
        {"blank texts never clash", with({{S::togglePlay, ""}, {S::rewind, "   "}, {S::fastForward, "+"}}), ""},
        {"unreachable texts still compare",
         with({{S::togglePlay, "shift"}, {S::rewind, "SHIFT"}, {S::fastForward, QString(QChar(0x01))}}),
         "togglePlay:duplicate(rewind ); rewind:duplicate(togglePlay ); "},
    };
    // In the digit rows "1" and "3" are taken by speed presets while "6" is free, and "shift+3" is
    // free too because the whole canonical text is compared, not just its last key. In the same
    // way "super+z" is free although "cmd+z" is the fixed undo key.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing the whole text also catches a conflict reported for a slot the row does not
        // expect.
        EXPECT_EQ(describe(ShortcutConflictAnalyzer::conflicts(c.shortcuts)), c.conflicts);
    }
}
