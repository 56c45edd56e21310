/*
 * Builds the shortcut reference as plain data for a view to draw. sections() combines the user's
 * keys, the fixed keys and the active preset's step amounts into rows, which configured() and
 * fixed() create and mark. The mark later selects the wording in accessibilityLabel(). Amounts
 * pass through amountNumber() and amountLabel() in both the rows and the header line, so the two
 * show the same figures.
 */
#include "Models/Config/HelpReference.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Help.h"
#include "Models/Config/ShortcutConflictAnalyzer.h"

#include <cmath>
#include <cstdio>

namespace HelpReference {

namespace {

namespace H = L10nKeys::Help;

// The modifier caps of the fixed shortcuts: Ctrl stands for Command on Linux.
const QString kShift = QStringLiteral("Shift");
const QString kCtrl = QStringLiteral("Ctrl");

// Takes one stored key text and splits it into caps, whereas fixed() is handed its caps
// ready-made.
Row configured(const QString &key, const QString &description)
{
    return {ShortcutConflictAnalyzer::keycaps(key), description, true};
}

// The list is taken by value so that it can be moved into the row.
Row fixed(QStringList keys, const QString &description)
{
    return {std::move(keys), description, false};
}

} // namespace

QString amountNumber(double amount)
{
    char buffer[64];
    // The test uses the exact value, before rounding: 5 gives "5" and 0.5 gives "0.5", but 2.04
    // gives "2.0", as it is not whole. snprintf cuts a longer number to fit the buffer.
    std::snprintf(buffer, sizeof buffer, amount == std::floor(amount) ? "%.0f" : "%.1f", amount);
    return QString::fromLatin1(buffer);
}

QString amountLabel(const Step &step)
{
    // Any unit other than frames is worded as seconds.
    const L10nKey &key = step.unit == TimeAdjustmentUnit::frames ? H::amountFrames : H::amountSeconds;
    return L10n::text(key, {amountNumber(step.amount)});
}

QList<Section> sections(const Shortcuts &s, const SpeedPreset &preset, const QString &presetName)
{
    // The labels are made once, before the rows, and inserted into the texts for fast forward,
    // rewind and wheel.
    const QString ff = amountLabel(preset.fastForward);
    const QString rw = amountLabel(preset.rewind);
    const QString wh = amountLabel(preset.wheel);
    // A short form for texts without arguments; rows that show an amount or the preset's name call
    // L10n::text() directly.
    const auto t = [](const L10nKey &key) { return L10n::text(key); };
    // Sections and rows are listed in the order they are returned. Caps are pressed together, so
    // {Shift, Ctrl, F} is one shortcut, while "1–5" is a single cap standing for a range of keys.
    // A fixed row only describes a key: changing it here does not change what the key does.
    return {
        {t(H::sectionPlayback),
         {
             configured(s.togglePlay, t(H::rowPlayToggle)),
             fixed({QStringLiteral("Space")}, t(H::rowPlayToggleFixed)),
             configured(s.fastForward, L10n::text(H::rowFastForward, {ff})),
             configured(s.rewind, L10n::text(H::rowRewind, {rw})),
             configured(s.nextFrame, t(H::rowNextFrame)),
             configured(s.previousFrame, t(H::rowPreviousFrame)),
             configured(s.increaseSpeed, t(H::rowIncreaseSpeed)),
             configured(s.decreaseSpeed, t(H::rowDecreaseSpeed)),
         }},
        {t(H::sectionCuts),
         {
             configured(s.addCutPoint, t(H::rowAddCutPoint)),
             configured(s.undoCutPoint, t(H::rowMoveCutPoint)),
             fixed({QStringLiteral("ESC")}, t(H::rowCancelMove)),
             fixed({kShift, QStringLiteral("S")}, t(H::rowMoveCutToPlayhead)),
             configured(s.previousSegment, t(H::rowPreviousSegment)),
             configured(s.nextSegment, t(H::rowNextSegment)),
             fixed({kCtrl, QStringLiteral("F")}, t(H::rowToggleExportType)),
             fixed({kCtrl, QStringLiteral("D")}, t(H::rowToggleDiscard)),
             fixed({kShift, kCtrl, QStringLiteral("F")}, t(H::rowMarkPreviousExport)),
             fixed({kShift, kCtrl, QStringLiteral("D")}, t(H::rowDiscardPrevious)),
         }},
        {t(H::sectionViews),
         {
             configured(s.customFunction, t(H::rowToggleQuickCut)),
             fixed({kShift, QStringLiteral("Z")}, t(H::rowToggleZoom)),
             fixed({QStringLiteral("1\u20135")}, L10n::text(H::rowSwitchPreset, {presetName})),
         }},
        {t(H::sectionMenu),
         {
             fixed({kCtrl, QStringLiteral("O")}, t(H::rowOpenVideo)),
             fixed({kCtrl, QStringLiteral("Z")}, t(H::rowUndo)),
             fixed({kShift, kCtrl, QStringLiteral("Z")}, t(H::rowRedo)),
         }},
        {t(H::sectionMouse),
         {
             fixed({t(H::keyWheel)}, L10n::text(H::rowWheel, {wh})),
             fixed({t(H::keyDoubleClick)}, t(H::rowDoubleClick)),
         }},
    };
}

QString subtitle(bool embedded, const SpeedPreset &preset, const QString &presetName)
{
    // The arguments are filled in by position, so both header texts have to expect the preset's
    // name, fast forward, rewind and wheel in this order.
    return L10n::text(embedded ? H::subtitleEmbedded : H::subtitleWindow,
                      {presetName, amountLabel(preset.fastForward), amountLabel(preset.rewind), amountLabel(preset.wheel)});
}

QString accessibilityLabel(const Row &row)
{
    // The caps Shift, Ctrl and F are passed on as "Shift+Ctrl+F".
    return L10n::text(row.configurable ? H::accessibilityConfigurable : H::accessibilityFixed,
                      {row.keys.join(QLatin1Char('+'))});
}

} // namespace HelpReference
