#pragma once

#include "Models/ColorAppearance.h"

#include <QColor>
#include <QString>

class ConfigStore;

// The colour of a group letter as every group view shows it: the letter's
// setting from the configuration store (its custom colour when one parses,
// else the letter's default) for the current appearance, and black or white
// text, whichever reads better. Without a store the defaults apply.
namespace SegmentGroupColors {

QColor fill(const ConfigStore *store, const QString &letter, ColorAppearance scheme);
QColor text(const ConfigStore *store, const QString &letter, ColorAppearance scheme);

} // namespace SegmentGroupColors
