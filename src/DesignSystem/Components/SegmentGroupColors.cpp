/*
 * Resolves the fill and text colour of a group letter. Both go through the same lookup, so the
 * text contrast is worked out against exactly the colour that fill() returns for the same
 * arguments.
 */
#include "DesignSystem/Components/SegmentGroupColors.h"

#include "DesignSystem/Palette.h"
#include "Models/Segment/SegmentGroupPalette.h"
#include "Models/Segment/SegmentGroupSetting.h"
#include "Stores/Config/ConfigStore.h"

namespace SegmentGroupColors {

namespace {
RgbColor rgb(const ConfigStore *store, const QString &letter, ColorAppearance scheme)
{
    // A null store is allowed: the setting is then built from the letter alone.
    const SegmentGroupSetting setting = store ? store->segmentGroup(letter) : SegmentGroupSetting(letter);
    return SegmentGroupPalette::color(letter, setting.colorHex, scheme);
}
} // namespace

QColor fill(const ConfigStore *store, const QString &letter, ColorAppearance scheme)
{
    return Palette::fromRgb(rgb(store, letter, scheme));
}

QColor text(const ConfigStore *store, const QString &letter, ColorAppearance scheme)
{
    return Palette::fromRgb(SegmentGroupPalette::contrastingTextColor(rgb(store, letter, scheme)));
}

} // namespace SegmentGroupColors
