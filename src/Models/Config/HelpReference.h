#pragma once

#include "Models/Config/Shortcuts.h"
#include "Models/Config/SpeedPreset.h"

#include <QList>
#include <QString>
#include <QStringList>

// The shortcut reference: every keyboard shortcut and mouse gesture of the
// editor in five sections, the configurable ones with the keys the user set
// and the step amounts of the active speed preset. Computed afresh from the
// configuration at each draw, with texts in the interface language. The
// Command key of the fixed shortcuts is Ctrl here, and is shown so; a
// configured key shows one cap per key of it
// (ShortcutConflictAnalyzer::keycaps), as the fixed ones do.
namespace HelpReference {

struct Row {
    QStringList keys; // one per key cap
    QString description;
    bool configurable = false;
    friend bool operator==(const Row &, const Row &) = default;
};

struct Section {
    QString title;
    QList<Row> rows;
};

// The step amount without locale: "%.0f" for a whole number, else "%.1f".
QString amountNumber(double amount);
// The amount with its unit ("5 s", "12 frame(s)").
QString amountLabel(const Step &step);

// The five sections: playback 8 rows, cuts 10, views 3, menu 3, mouse 2.
QList<Section> sections(const Shortcuts &shortcuts, const SpeedPreset &activePreset, const QString &presetName);
// The header line naming the active preset and its three amounts.
QString subtitle(bool embedded, const SpeedPreset &activePreset, const QString &presetName);
// What a screen reader says for a row's caps: the keys joined with "+".
QString accessibilityLabel(const Row &row);

} // namespace HelpReference
