/*
 * Pins the texts under which the export enums are stored, since saved data depends on them. One
 * helper walks a table of values and texts through both conversions, plain string and JSON, and
 * compares the table with the enum's full case list. A second helper demands an exception for JSON
 * that matches no case. The last test covers values computed from the enums, such as bitrates and
 * display names.
 */
#include "Models/Export/ExportAudioMode.h"
#include "Models/Export/ExportCodec.h"
#include "Models/Export/ExportFormat.h"
#include "Models/Export/ExportMetadataMode.h"
#include "Models/Export/ExportProfile.h"
#include "Models/Export/HardwareControlMode.h"
#include "Models/Export/HardwareEngine.h"
#include "Models/Export/ProResProfile.h"
#include "Models/Export/ResolvedPathKind.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// Takes the complete table for one enum. Each row must convert to its text and back, both directly
// and through JSON.
template <typename E>
void expectTexts(const std::vector<std::pair<E, const char *>> &table)
{
    QList<E> order;
    for (const auto &[value, text] : table) {
        order.append(value);
        EXPECT_EQ(rawValue(value), QString::fromUtf8(text));
        nlohmann::json j = value;
        EXPECT_EQ(j, nlohmann::json(text));
        EXPECT_EQ(j.get<E>(), value);
        EXPECT_EQ(fromRawValue<E>(QString::fromUtf8(text)), value);
    }
    // The rows must match the case list in number and order, so a case added to or moved in that
    // list fails here until the table follows.
    EXPECT_EQ(allCases<E>(), order);
}

// Unknown input has to throw. Falling back to some default case, as nlohmann's own enum macro
// does, would silently change a stored setting.
template <typename E>
void expectRejected(const nlohmann::json &j)
{
    EXPECT_THROW((void)j.get<E>(), nlohmann::json::exception) << j.dump();
}

} // namespace

TEST(RawValueEnumTest, StoredTextsInDeclarationOrder)
{
    expectTexts<ExportCodec>({{ExportCodec::follow, "follow"}, {ExportCodec::h264, "h264"},
                              {ExportCodec::hevc, "hevc"}, {ExportCodec::av1, "av1"}});
    expectTexts<ExportAudioMode>({{ExportAudioMode::copy, "copy"}, {ExportAudioMode::aac128, "aac128"},
                                  {ExportAudioMode::aac192, "aac192"}, {ExportAudioMode::aac256, "aac256"}});
    // "auto" is a C++ keyword, so the enumerator carries an underscore that must not reach the
    // stored text.
    expectTexts<ExportProfile>({{ExportProfile::auto_, "auto"}, {ExportProfile::high, "high"},
                                {ExportProfile::main, "main"}});
    // An identifier cannot start with a digit, so the last two enumerators have an "x" that their
    // texts lack.
    expectTexts<ProResProfile>({{ProResProfile::proxy, "proxy"}, {ProResProfile::lt, "lt"},
                                {ProResProfile::standard, "standard"}, {ProResProfile::hq, "hq"},
                                {ProResProfile::x4444, "4444"}, {ProResProfile::x4444xq, "4444xq"}});
    expectTexts<ExportMetadataMode>({{ExportMetadataMode::preserve, "preserve"}, {ExportMetadataMode::strip, "strip"}});
    expectTexts<HardwareEngine>({{HardwareEngine::videotoolbox, "videotoolbox"}, {HardwareEngine::nvenc, "nvenc"},
                                 {HardwareEngine::qsv, "qsv"}, {HardwareEngine::amf, "amf"}});
    expectTexts<ResolvedPathKind>({{ResolvedPathKind::software, "software"}, {ResolvedPathKind::hardware, "hardware"}});
    expectTexts<HardwareControlMode>({{HardwareControlMode::quality, "quality"}, {HardwareControlMode::bitrate, "bitrate"}});
    expectTexts<ExportFormat>({{ExportFormat::mp4, "mp4"}, {ExportFormat::mov, "mov"}});
}

TEST(RawValueEnumTest, UnknownTextsAndOtherTypesFail)
{
    // Matching is exact: case, emptiness and surrounding spaces all count, and numbers and null
    // are refused as well.
    expectRejected<ExportCodec>("H264");
    expectRejected<ExportCodec>("");
    expectRejected<ExportCodec>(1);
    expectRejected<ExportCodec>(nullptr);
    // These are C++ enumerator names, not stored texts; "auto_" below is the same kind of mistake.
    expectRejected<ProResProfile>("x4444xq");
    expectRejected<ProResProfile>(" hq");
    expectRejected<HardwareEngine>("vaapi");
    expectRejected<ExportProfile>("auto_");
    expectRejected<ExportFormat>("m4v");
    // The plain string conversion reports an unknown text with an empty optional instead of an
    // exception.
    EXPECT_FALSE(fromRawValue<HardwareEngine>(QStringLiteral("VideoToolbox")).has_value());
}

TEST(RawValueEnumTest, DerivedValues)
{
    // Copied audio is not encoded again, so it has no bitrate; nullopt keeps that apart from a
    // bitrate of 0.
    EXPECT_EQ(aacBitrateKbps(ExportAudioMode::copy), std::nullopt);
    EXPECT_EQ(aacBitrateKbps(ExportAudioMode::aac128), 128);
    EXPECT_EQ(aacBitrateKbps(ExportAudioMode::aac192), 192);
    EXPECT_EQ(aacBitrateKbps(ExportAudioMode::aac256), 256);
    EXPECT_EQ(ffmpegValue(ProResProfile::x4444xq), QStringLiteral("4444xq"));
    EXPECT_EQ(ffmpegValue(ProResProfile::standard), QStringLiteral("standard"));
    EXPECT_TRUE(HardwareEngines::isLocal(HardwareEngine::videotoolbox));
    for (auto e : {HardwareEngine::nvenc, HardwareEngine::qsv, HardwareEngine::amf})
        EXPECT_FALSE(HardwareEngines::isLocal(e));
    EXPECT_EQ(HardwareEngines::displayName(HardwareEngine::nvenc), QStringLiteral("NVENC"));
    // The local engine keeps its stored text but is shown as what encodes here.
    EXPECT_EQ(HardwareEngines::displayName(HardwareEngine::videotoolbox), QStringLiteral("VA-API"));
}
