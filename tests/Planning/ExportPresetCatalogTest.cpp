/*
 * Checks the built-in export presets against fixed values: their IDs in order, chosen fields of
 * three of them, and the CRF shift for each codec. Each spec is fetched by ID as an optional and
 * then compared by field or as a whole value.
 */
#include "Planning/ExportPresetCatalog.h"

#include <gtest/gtest.h>

TEST(ExportPresetCatalogTest, FourPresetsInOrder)
{
    EXPECT_EQ(ExportPresetCatalog::presetIDs(),
              (QStringList{"kadrel.builtin.p01", "kadrel.builtin.p02", "kadrel.builtin.p03", "kadrel.builtin.p04"}));
    // The lookup is exact: an unknown number, other letter case, empty text and a leading space
    // each yield no spec instead of a near match.
    for (const char *id : {"kadrel.builtin.p05", "KADREL.BUILTIN.P01", "", " kadrel.builtin.p01"})
        EXPECT_FALSE(ExportPresetCatalog::spec(QString::fromLatin1(id)).has_value()) << id;

    const auto p01 = *ExportPresetCatalog::spec("kadrel.builtin.p01");
    EXPECT_EQ(p01.targetShortEdge, 720);
    EXPECT_EQ(p01.software.crf, 26);
    EXPECT_EQ(p01.software.preset, EncoderPreset::fast);
    EXPECT_EQ(p01.audioMode, ExportAudioMode::aac128);
    EXPECT_EQ(p01.stableID(), "kadrel.builtin.p01");
    ASSERT_EQ(p01.hardware.size(), 4);
    const HardwareEngine order[] = {HardwareEngine::videotoolbox, HardwareEngine::nvenc, HardwareEngine::qsv,
                                    HardwareEngine::amf};
    // Engines are compared by position, so their order counts too. Here the bitrate steers each
    // engine and quality stays unset; p03 below is the reverse.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p01.hardware[i].engine, order[i]);
        EXPECT_EQ(p01.hardware[i].mode, HardwareControlMode::bitrate);
        EXPECT_EQ(p01.hardware[i].bitrateMbps, 3.0);
        EXPECT_FALSE(p01.hardware[i].quality.has_value());
    }
    const auto p03 = *ExportPresetCatalog::spec("kadrel.builtin.p03");
    for (const auto &h : p03.hardware) {
        EXPECT_EQ(h.quality, 60);
        EXPECT_FALSE(h.bitrateMbps.has_value());
    }
    const auto p04 = *ExportPresetCatalog::spec("kadrel.builtin.p04");
    EXPECT_EQ(p04.targetShortEdge, 2160);
    EXPECT_EQ(p04.software.av1Speed, 6);
    EXPECT_EQ(p04.audioMode, ExportAudioMode::copy);
    EXPECT_FALSE(p03 == p04);
    auto changed = p03;
    // One nested value, 60 to 61, must be enough to make two specs unequal, so equality has to
    // reach into the hardware list.
    changed.hardware[2].quality = 61;
    EXPECT_FALSE(changed == p03);
    EXPECT_TRUE(*ExportPresetCatalog::spec("kadrel.builtin.p03") == p03);
}

TEST(ExportPresetCatalogTest, AdjustedCRF)
{
    // HEVC adds 2 and AV1 adds 12, capped at 51 and 63: 50 + 2 = 52 becomes 51, and 55 + 12 = 67
    // becomes 63.
    EXPECT_EQ(ExportPresetCatalog::adjustedCRF(26, ResolvedVideoCodec::hevc), 28);
    EXPECT_EQ(ExportPresetCatalog::adjustedCRF(24, ResolvedVideoCodec::av1), 36);
    EXPECT_EQ(ExportPresetCatalog::adjustedCRF(50, ResolvedVideoCodec::hevc), 51);
    EXPECT_EQ(ExportPresetCatalog::adjustedCRF(55, ResolvedVideoCodec::av1), 63);
    EXPECT_EQ(ExportPresetCatalog::adjustedCRF(20, ResolvedVideoCodec::h264), 20);
    EXPECT_EQ(ExportPresetCatalog::adjustedCRF(20, ResolvedVideoCodec::prores), 20);
    // Adding 12 to the largest qint64 would overflow, yet the result must still be the cap.
    EXPECT_EQ(ExportPresetCatalog::adjustedCRF(std::numeric_limits<qint64>::max(), ResolvedVideoCodec::av1), 63);
}
