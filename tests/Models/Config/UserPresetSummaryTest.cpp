/*
 * Pins the one-line text that describes a preset and the file name derived from a preset's name. A
 * table of cases edits a fresh preset and compares the whole line, so a changed default, separator
 * or part order shows up at once. Localized parts are fetched through the same keys the summary is
 * expected to use, which keeps the cases independent of the active language. Frame rate formatting
 * and file names are checked directly with plain values.
 */
#include "Models/Config/UserPresetSummary.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/ExportParams.h"
#include "Localization/L10nKeys/TemplateManager.h"

#include <gtest/gtest.h>

#include <functional>

// One line per preset: container, size, rate, codec, rate control and speed,
// then the optional extra-parameter and metadata notes.
TEST(UserPresetSummary, SummaryLines)
{
    namespace K = L10nKeys::TemplateManager;
    // Used in place of the speed part when a hardware encoder is really selected, as the two
    // hardware cases expect.
    const QString hardware = L10n::text(K::summaryHardware);
    struct Case {
        const char *label;
        std::function<void(UserExportPreset &)> edit;
        QString expected;
    };
    // Sets only size, rate and codec. The mp4, CRF 23 and medium in the expected lines come from
    // the preset's own defaults, so changing a default breaks these cases.
    auto base = [](UserExportPreset &p) {
        p.size = 1080;
        p.fps = 30.0;
        p.codec = ExportCodec::h264;
    };
    const Case cases[] = {
        {"plain", base, QStringLiteral("mp4 | 1080p | 30 | H264 | CRF 23 | medium")},
        {"source size and rate, follow codec", [](UserExportPreset &) {},
         QStringLiteral("mp4 | %1 | %2 | %3 | CRF 23 | medium")
             .arg(L10n::text(L10nKeys::ExportParams::sizeSourceShort), L10n::text(L10nKeys::ExportParams::fpsSourceShort),
                  L10n::text(L10nKeys::ExportParams::codecFollow))},
        {"fractional rate, bit rate, mov",
         [&](UserExportPreset &p) {
             base(p);
             p.format = ExportFormat::mov;
             // Rates are shown with at most two decimals, so 23.976 is rounded to 23.98, while
             // 30.0 is shown as 30.
             p.fps = 23.976;
             p.codec = ExportCodec::hevc;
             p.rateControlMode = RateControlMode::cbr;
             p.bitrate = 2.5;
             p.preset = EncoderPreset::slow;
         },
         QStringLiteral("mov | 1080p | 23.98 | HEVC | CBR 2.5Mbps | slow")},
        {"hardware bit rate without a value",
         [&](UserExportPreset &p) {
             base(p);
             p.useHardwareEncoder = true;
             // The entry matches the engine but holds no bit rate, so the line shows 8Mbps as the
             // fallback.
             p.hardwareEngines = {{p.engine, HardwareControlMode::bitrate, std::nullopt, std::nullopt}};
         },
         QStringLiteral("mp4 | 1080p | 30 | H264 | b:v 8Mbps | %1").arg(hardware)},
        {"hardware quality without a value",
         [&](UserExportPreset &p) {
             base(p);
             p.useHardwareEncoder = true;
             // Quality mode has its own fallback of 50, independent of the bit rate one.
             p.hardwareEngines = {{p.engine, HardwareControlMode::quality, std::nullopt, std::nullopt}};
         },
         QStringLiteral("mp4 | 1080p | 30 | H264 | q:v 50 | %1").arg(hardware)},
        {"hardware asked without an entry for the engine",
         [&](UserExportPreset &p) {
             // The switch is on but no engine entry is given, so the line describes software
             // encoding: CRF 18 and the speed appear, and the hardware word does not.
             base(p);
             p.useHardwareEncoder = true;
             p.crf = 18;
             p.codec = ExportCodec::av1;
         },
         QStringLiteral("mp4 | 1080p | 30 | AV1 | CRF 18 | medium")},
        {"extra parameters and no metadata",
         [&](UserExportPreset &p) {
             base(p);
             p.rateControlMode = RateControlMode::cbr;
             p.bitrate = 12;
             // The note counts list elements, not option pairs: "-tune", "film" and "-g" make 3.
             p.extraParams = {QStringLiteral("-tune"), QStringLiteral("film"), QStringLiteral("-g")};
             p.preserveMetadata = false;
         },
         QStringLiteral("mp4 | 1080p | 30 | H264 | CBR 12Mbps | medium | %1 | %2")
             .arg(L10n::text(K::summaryExtraParams, {qint64(3)}), L10n::text(K::summaryNoMetadata))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A new preset for each case keeps one edit from leaking into the next.
        UserExportPreset preset;
        c.edit(preset);
        EXPECT_EQ(UserPresetSummary::text(preset), c.expected);
    }
    EXPECT_EQ(UserPresetSummary::formatFps(29.97), QStringLiteral("29.97"));
    EXPECT_EQ(UserPresetSummary::formatFps(60), QStringLiteral("60"));
}

TEST(UserPresetSummary, SafeFileNames)
{
    // Separators become hyphens and outer blanks are cut. A name with nothing left gets the fixed
    // word "preset", but "/" turns into "-", which is not empty and stays.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("a/b:c"), QStringLiteral("a-b-c")},
        {QStringLiteral("  Fast  "), QStringLiteral("Fast")},
        {QStringLiteral("   "), QStringLiteral("preset")},
        {QStringLiteral("/"), QStringLiteral("-")},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(UserPresetSummary::safeFileName(name), expected) << name.toStdString();
}
