/*
 * Checks the short texts that describe a segment's export settings: the list label, the quick-cut
 * row label and the tooltip. Expected labels are mostly looked up through localization keys, so
 * the test does not depend on their wording. A preset choice is resolved against the user's list
 * or the built-in catalogue, and gets the lost-preset text if that fails. The tooltip instead
 * reads the resolved paths stored in the settings.
 */
#include "Models/Export/ExportPresetCatalog.h"
#include "Planning/ExportTestSources.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Segment.h"
#include "Localization/L10nKeys/SegmentList.h"
#include "Models/LocalizedDomain.h"
#include "Planning/SegmentExportSummary.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace ExportTestSources;

namespace {

SegmentExportSettings preset(ExportType type, std::optional<QString> id)
{
    SegmentExportSettings s = ofType(type);
    s.presetId = std::move(id);
    return s;
}

} // namespace

TEST(SegmentExportSummaryTest, Labels)
{
    UserExportPreset web;
    web.id = "kadrel.user.a";
    // The label must show this current name, found by id; the settings that refer to it are given
    // only the id here.
    web.name = "Web renamed";
    const QList<UserExportPreset> presets{web};
    const QString lost = L10n::text(L10nKeys::Segment::exportLostPreset);

    auto mov = custom();
    mov.format = ExportFormat::mov;
    auto legacy = custom();
    // Version 1 makes a custom choice lost, yet leaves a master choice readable as master.
    legacy.paramVersion = 1;
    auto legacyMaster = ofType(ExportType::master);
    legacyMaster.paramVersion = 1;
    auto rawMaster = ofType(ExportType::master);
    // An empty object is already enough for a master choice to be labelled as lost.
    rawMaster.preservedRawSettings = nlohmann::json::object();
    auto named = ofType(ExportType::unknownPreset);
    // Trimmed before use, so the label is built with "Old"; the blank one trims to nothing and
    // gets the text without a name.
    named.presetNameSnapshot = "  Old  ";
    auto blank = ofType(ExportType::unknownPreset);
    blank.presetNameSnapshot = " \n";

    const std::pair<std::optional<SegmentExportSettings>, QString> cases[] = {
        {std::nullopt, L10n::text(L10nKeys::SegmentList::exportDefaultMaster)},
        {custom(), L10n::text(L10nKeys::SegmentList::exportCustomWithFormat, {"mp4"})},
        {mov, L10n::text(L10nKeys::SegmentList::exportCustomWithFormat, {"mov"})},
        {legacy, lost},
        {legacyMaster, LocalizedDomain::exportType(ExportType::master)},
        {rawMaster, lost},
        {preset(ExportType::userPreset, "kadrel.user.a"), "Web renamed"},
        {preset(ExportType::userPreset, "kadrel.user.gone"), lost},
        {preset(ExportType::builtinPreset, "kadrel.builtin.p03"), ExportPresetCatalog::name("kadrel.builtin.p03")},
        {preset(ExportType::builtinPreset, "kadrel.builtin.p09"), lost},
        {named, L10n::text(L10nKeys::Segment::exportUnknownPresetWithName, {"Old"})},
        {blank, L10n::text(L10nKeys::Segment::exportUnknownPreset)},
        {ofType(ExportType::audio), LocalizedDomain::exportType(ExportType::audio)},
    };
    for (const auto &[settings, expected] : cases)
        EXPECT_EQ(SegmentExportSummary::label(settings, presets), expected);

    // The quick-cut rows word only the default and custom choices differently.
    EXPECT_EQ(SegmentExportSummary::rowLabel(std::nullopt, presets),
              L10n::text(L10nKeys::Segment::exportDefaultMaster));
    // The row drops the format that the list label shows, here "mov".
    EXPECT_EQ(SegmentExportSummary::rowLabel(mov, presets), LocalizedDomain::exportType(ExportType::custom));
    EXPECT_EQ(SegmentExportSummary::rowLabel(legacy, presets), lost);
    EXPECT_EQ(SegmentExportSummary::rowLabel(preset(ExportType::userPreset, "kadrel.user.a"), presets), "Web renamed");
}

TEST(SegmentExportSummaryTest, TooltipTakesTheFirstCompletePath)
{
    const QString fallback = L10n::text(L10nKeys::SegmentList::exportHelpDefault);
    EXPECT_EQ(SegmentExportSummary::tooltip(std::nullopt), fallback);
    auto s = custom();
    s.resolvedSnapshots = ResolvedExportSnapshots{};
    // Neither path qualifies: the first has arguments but false in its last field, the second has
    // true but no arguments.
    s.resolvedSnapshots->paths = {{ResolvedPathKind::hardware, HardwareEngine::nvenc, {"-c:v", "x"}, false},
                                  {ResolvedPathKind::software, std::nullopt, {}, true}};
    EXPECT_EQ(SegmentExportSummary::tooltip(s), fallback);
    // The third path is the first with both, so its arguments are joined with spaces and the
    // fourth is not shown.
    s.resolvedSnapshots->paths.append({ResolvedPathKind::software, std::nullopt, {"-c:v", "libx264", "-crf", "23"}, true});
    s.resolvedSnapshots->paths.append({ResolvedPathKind::software, std::nullopt, {"-c:v", "other"}, true});
    EXPECT_EQ(SegmentExportSummary::tooltip(s), "-c:v libx264 -crf 23");
}
