/*
 * Checks how an export preset is written to JSON, read back and compared, and how it finds its
 * hardware entry. The tests start from one filled sample and change a copy, so a failure points at
 * the field that was changed. Reads go through a helper that turns a JSON exception into an empty
 * optional, which lets one comparison cover both a refused read and a wrong value.
 */
#include "Models/Config/UserExportPreset.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

UserExportPreset samplePreset()
{
    UserExportPreset p;
    p.id = QStringLiteral("kadrel.user.1");
    p.name = QStringLiteral("Web");
    p.size = 1080;
    p.fps = 30;
    p.codec = ExportCodec::hevc;
    // Two entries share one engine on purpose, with different modes, so a lookup that took the
    // last match would show. The preset's engine keeps its default here, and the selection test
    // relies on that default being videotoolbox.
    p.hardwareEngines = {{HardwareEngine::nvenc, HardwareControlMode::quality, 60, std::nullopt},
                         {HardwareEngine::videotoolbox, HardwareControlMode::bitrate, std::nullopt, 12.0},
                         {HardwareEngine::videotoolbox, HardwareControlMode::quality, 70, std::nullopt}};
    p.extraParams = {QStringLiteral("-tune"), QStringLiteral("film")};
    p.exportFolderName = QStringLiteral("Web");
    return p;
}

// Catches only the library's exceptions; anything else thrown by a reader escapes and fails the
// test.
std::optional<UserExportPreset> tryDecode(const nlohmann::json &json)
{
    try {
        return json.get<UserExportPreset>();
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

} // namespace

TEST(UserExportPreset, RoundTripAndOptionalKeys)
{
    const UserExportPreset p = samplePreset();
    const nlohmann::json json = p;
    EXPECT_EQ(tryDecode(json), p);

    UserExportPreset bare = p;
    bare.size.reset();
    bare.fps.reset();
    bare.keyframeSeconds.reset();
    bare.exportFolderName.reset();
    bare.extraParams.clear();
    const nlohmann::json bareJson = bare;
    // An unset optional must leave its key out, not write null, while an empty list is still
    // written as an empty array.
    for (const char *key : {"size", "fps", "keyframeSeconds", "exportFolderName"})
        EXPECT_FALSE(bareJson.contains(key)) << key;
    EXPECT_EQ(bareJson["extraParams"], nlohmann::json::array());
    EXPECT_EQ(tryDecode(bareJson), bare);
}

TEST(UserExportPreset, StrictReading)
{
    const nlohmann::json json = samplePreset();
    nlohmann::json withoutCRF = json;
    withoutCRF.erase("crf");
    EXPECT_FALSE(tryDecode(withoutCRF));
    nlohmann::json unknownCodec = json;
    unknownCodec["codec"] = "vp9";
    EXPECT_FALSE(tryDecode(unknownCodec));
    nlohmann::json wrongType = json;
    // The text "true" is not accepted as a boolean: values are not converted between JSON types.
    wrongType["faststart"] = "true";
    EXPECT_FALSE(tryDecode(wrongType));
    nlohmann::json extraKey = json;
    extraKey["comment"] = "ignored";
    EXPECT_TRUE(tryDecode(extraKey));
}

TEST(UserExportPreset, SelectedHardwareAndEquality)
{
    UserExportPreset p = samplePreset();
    ASSERT_TRUE(p.selectedHardware());
    EXPECT_EQ(p.selectedHardware()->mode, HardwareControlMode::bitrate); // the first of two entries
    // The sample lists no amf entry, so the selection comes back empty and does not fall back to
    // another engine's entry.
    p.engine = HardwareEngine::amf;
    EXPECT_FALSE(p.selectedHardware());

    UserExportPreset other = samplePreset();
    other.exportFolderName.reset();
    EXPECT_NE(samplePreset(), other);
}
