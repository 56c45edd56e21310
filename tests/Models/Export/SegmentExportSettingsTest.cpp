/*
 * Pins down how the export settings of a segment are read from JSON and written back, including
 * records that are only partly readable. Reading is lenient: an absent or null key gives the
 * default, and an unreadable value leaves its field at the default while the whole stored object
 * is kept aside. While that raw object is held, writing returns it unchanged and ignores the
 * fields. A readable record is written from its fields instead, so unknown keys are lost. Only a
 * value that is not an object makes the record itself fail to read.
 */
#include "Models/Export/PreparedExportSettings.h"
#include "Models/Export/SegmentExportSettings.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// Goes through fromJson() like a stored record; malformed text would throw in the parser before
// the settings are reached.
SegmentExportSettings read(const char *text)
{
    return SegmentExportSettings::fromJson(json::parse(text));
}

} // namespace

TEST(SegmentExportSettings, EmptyObjectReadsAsDefaultsAndWritesTheFourteenAlwaysWrittenKeys)
{
    const SegmentExportSettings s = read("{}");
    EXPECT_EQ(s.type, ExportType::custom);
    EXPECT_EQ(s.codec, ExportCodec::follow);
    EXPECT_EQ(s.audioMode, ExportAudioMode::copy);
    EXPECT_EQ(s.profile, ExportProfile::auto_);
    EXPECT_EQ(s.av1Speed, 8);
    EXPECT_EQ(s.proresProfile, ProResProfile::hq);
    EXPECT_EQ(s.engine, HardwareEngine::videotoolbox);
    EXPECT_TRUE(s.hardwareEngines.isEmpty());
    EXPECT_FALSE(s.useHardwareEncoder);
    EXPECT_FALSE(s.downgradeEnabled);
    EXPECT_TRUE(s.faststart);
    EXPECT_TRUE(s.preserveMetadata);
    EXPECT_TRUE(s.extraParams.isEmpty());
    EXPECT_EQ(s.paramVersion, 1);
    // These twelve fields are optional and stay unset, which is why none of their keys appears in
    // the written object below.
    EXPECT_FALSE(s.format || s.size || s.fps || s.keyframeSeconds || s.preset || s.rateControlMode || s.crf
                 || s.bitrate || s.presetId || s.unrecognizedPresetId || s.presetNameSnapshot || s.resolvedSnapshots);
    EXPECT_FALSE(s.preservedRawSettings);
    EXPECT_EQ(s, SegmentExportSettings());

    const json written = s.toJson();
    std::vector<std::string> keys;
    for (const auto &item : written.items())
        keys.push_back(item.key());
    // The JSON object keeps its keys sorted, so the expected list is alphabetical and not in the
    // order in which the fields are written. A new always-written key has to be inserted at its
    // sorted place.
    const std::vector<std::string> expected{"audioMode",  "av1Speed",       "codec",         "downgradeEnabled",
                                            "engine",     "extraParams",    "faststart",     "hardwareEngines",
                                            "paramVersion", "preserveMetadata", "profile",   "proresProfile",
                                            "type",       "useHardwareEncoder"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(written["type"], "custom");
    EXPECT_EQ(written["hardwareEngines"], json::array());
}

TEST(SegmentExportSettings, UnknownTypeTextDependsOnLayoutVersion)
{
    // Without paramVersion the record counts as version 1, where an unknown type text falls back
    // to custom and the text itself is not kept.
    const SegmentExportSettings v1 = read(R"({"type":"kadrel.user.abc"})");
    EXPECT_EQ(v1.type, ExportType::custom);
    EXPECT_FALSE(v1.unrecognizedPresetId);
    EXPECT_FALSE(v1.preservedRawSettings);

    // From the same text, version 2 yields unknownPreset and keeps the text as the unrecognized
    // id. This is a normal reading, so the raw object is not retained.
    const SegmentExportSettings v2 = read(R"({"type":"kadrel.user.abc","paramVersion":2})");
    EXPECT_EQ(v2.type, ExportType::unknownPreset);
    EXPECT_EQ(v2.unrecognizedPresetId, QStringLiteral("kadrel.user.abc"));
    EXPECT_FALSE(v2.preservedRawSettings);

    // An id stored on its own wins over the type text.
    const SegmentExportSettings kept = read(R"({"type":"x","paramVersion":2,"unrecognizedPresetId":"y"})");
    EXPECT_EQ(kept.unrecognizedPresetId, QStringLiteral("y"));

    // Type texts compare exactly.
    EXPECT_EQ(read(R"({"type":"Master","paramVersion":2})").type, ExportType::unknownPreset);
    // A known type text is recognised without paramVersion too; the version matters for unknown
    // texts.
    EXPECT_EQ(read(R"({"type":"user-preset"})").type, ExportType::userPreset);
}

TEST(SegmentExportSettings, UnreadableValueKeepsTheStoredObjectAndWritesItBackUnchanged)
{
    // The crf is text instead of a number, which is the one fault here. The codec beside it still
    // reads, and futureKey survives only because the fault causes the whole object to be kept.
    const json stored = json::parse(R"({"crf":"23","futureKey":{"a":[1,2]},"codec":"hevc","type":"custom","paramVersion":2})");
    const SegmentExportSettings s = SegmentExportSettings::fromJson(stored);
    EXPECT_FALSE(s.crf);
    EXPECT_EQ(s.codec, ExportCodec::hevc);
    ASSERT_TRUE(s.preservedRawSettings);
    EXPECT_EQ(s.toJson(), stored);

    // A change of the fields does not reach the file while the raw object is kept.
    SegmentExportSettings changed = s;
    changed.codec = ExportCodec::av1;
    EXPECT_EQ(changed.toJson(), stored);

    // Differing only in the raw object is a difference.
    SegmentExportSettings withoutRaw = s;
    // Dropping the raw object leaves all the readable fields equal, so equality must include it;
    // otherwise two records that write different JSON would compare as the same.
    withoutRaw.preservedRawSettings.reset();
    EXPECT_NE(s, withoutRaw);
}

TEST(SegmentExportSettings, EveryWrongTypeMarksTheRecord)
{
    // Each text holds a single unreadable value: a wrong JSON type, a fractional number for an
    // integer, an unknown enumeration text, a list with a bad element, or a nested record without
    // its required keys. For hardwareEngines the fault is that the value is not a list at all.
    const char *cases[] = {
        R"({"paramVersion":"2"})",       R"({"type":7})",
        R"({"unrecognizedPresetId":1})", R"({"codec":"vp9"})",
        R"({"size":"1080"})",            R"({"fps":"30"})",
        R"({"av1Speed":8.5})",           R"({"faststart":"yes"})",
        R"({"extraParams":"-an"})",      R"({"extraParams":["-an",3]})",
        R"({"resolvedSnapshots":{}})",   R"({"engine":"cuda"})",
        R"({"hardwareEngines":"junk"})", R"({"hardwareEngines":{"engine":"nvenc"}})",
    };
    for (const char *text : cases) {
        const SegmentExportSettings s = read(text);
        EXPECT_TRUE(s.preservedRawSettings) << text;
        // Writing must give back the faulty value itself, not the default that the field holds
        // after reading.
        EXPECT_EQ(s.toJson(), json::parse(text)) << text;
    }
    // Absent keys and nulls do not mark.
    EXPECT_FALSE(read(R"({"crf":null,"codec":null,"hardwareEngines":null})").preservedRawSettings);
    // An integer written as a whole float still reads.
    EXPECT_EQ(read(R"({"crf":23.0})").crf, 23);
}

TEST(SegmentExportSettings, ValidRecordWithAnUnknownKeyLosesTheKeyAtTheNextWrite)
{
    // The unknown key alone is not a fault, so no raw object is kept and toJson() builds the
    // output from the fields, which have no place for it.
    const SegmentExportSettings s = read(R"({"crf":23,"futureKey":true})");
    EXPECT_EQ(s.crf, 23);
    EXPECT_FALSE(s.preservedRawSettings);
    EXPECT_FALSE(s.toJson().contains("futureKey"));
    EXPECT_EQ(s.toJson()["crf"], 23);
}

TEST(SegmentExportSettings, HardwareEnginesDropBrokenEntriesAndDuplicatesWithoutMarking)
{
    // Six entries shrink to two. The first nvenc stays, warp is no known engine, "junk" is not an
    // object, the second nvenc repeats an engine already taken, qsv is refused with its bitrate of
    // 900, and amf with 12.5 stays. The earlier entry wins among duplicates, so the quality of
    // nvenc remains 60.
    const SegmentExportSettings s = read(R"({"engine":"nvenc","hardwareEngines":[
        {"engine":"nvenc","mode":"quality","quality":60},
        {"engine":"warp","mode":"quality","quality":60},
        "junk",
        {"engine":"nvenc","mode":"bitrate","bitrateMbps":20},
        {"engine":"qsv","mode":"bitrate","bitrateMbps":900},
        {"engine":"amf","mode":"bitrate","bitrateMbps":12.5}]})");
    EXPECT_FALSE(s.preservedRawSettings);
    ASSERT_EQ(s.hardwareEngines.size(), 2);
    EXPECT_EQ(s.hardwareEngines[0].engine, HardwareEngine::nvenc);
    EXPECT_EQ(s.hardwareEngines[0].quality, 60);
    EXPECT_EQ(s.hardwareEngines[1].engine, HardwareEngine::amf);
    ASSERT_TRUE(s.selectedHardware());
    EXPECT_EQ(s.selectedHardware()->quality, 60);

    SegmentExportSettings other = s;
    // The qsv entry was dropped above, so choosing that engine finds no setting;
    // selectedHardware() does not fall back to another engine's entry.
    other.engine = HardwareEngine::qsv;
    EXPECT_FALSE(other.selectedHardware());

    // Broken entries inside a list are tolerated, but a value that is not a list marks the record
    // and keeps the raw object.
    const SegmentExportSettings junk = read(R"({"hardwareEngines":"junk"})");
    EXPECT_TRUE(junk.hardwareEngines.isEmpty());
    EXPECT_TRUE(junk.preservedRawSettings);
}

TEST(SegmentExportSettings, FullRecordRoundTrips)
{
    // Nearly all fields get a value other than their default, so a key that is written but not
    // read back shows up as a difference. The unrecognized id and the resolved snapshots stay
    // unset, leaving ten of the twelve optional keys.
    SegmentExportSettings s;
    s.type = ExportType::builtinPreset;
    s.format = ExportFormat::mov;
    s.size = 1080;
    s.fps = 29.97;
    s.codec = ExportCodec::hevc;
    s.audioMode = ExportAudioMode::aac192;
    s.keyframeSeconds = 2;
    s.profile = ExportProfile::high;
    s.preset = EncoderPreset::veryslow;
    s.av1Speed = 4;
    s.proresProfile = ProResProfile::x4444xq;
    s.rateControlMode = RateControlMode::cbr;
    s.crf = 18;
    s.bitrate = 12.5;
    s.engine = HardwareEngine::qsv;
    // In bitrate mode the quality stays empty and only the bitrate is given.
    s.hardwareEngines = {HardwareEngineSetting{HardwareEngine::qsv, HardwareControlMode::bitrate, std::nullopt, 8.0}};
    s.presetId = QStringLiteral("kadrel.builtin.p01");
    s.presetNameSnapshot = QStringLiteral("Web 1080p");
    s.useHardwareEncoder = true;
    s.downgradeEnabled = true;
    s.faststart = false;
    s.extraParams = {QStringLiteral("-tune"), QStringLiteral("film")};
    s.preserveMetadata = false;
    s.paramVersion = 2;
    const json written = s.toJson();
    // The 14 always-written keys and the 10 optional ones that are set.
    EXPECT_EQ(written.size(), 24u);
    EXPECT_EQ(written["proresProfile"], "4444xq");
    EXPECT_EQ(written["preset"], "veryslow");
    EXPECT_EQ(written["rateControlMode"], "cbr");
    EXPECT_EQ(SegmentExportSettings::fromJson(written), s);

    SegmentExportSettings nan = s;
    // Equality follows floating-point rules, so a record with a NaN frame rate differs even from
    // itself. Code that detects changes by comparing would see one every time.
    nan.fps = std::nan("");
    EXPECT_NE(nan, nan);
}

TEST(SegmentExportSettings, NonObjectFailsToRead)
{
    // With no object there are no fields to default and nothing to keep aside, so this throws
    // instead of marking the record.
    EXPECT_THROW(SegmentExportSettings::fromJson(json("master")), nlohmann::json::exception);
    EXPECT_THROW(SegmentExportSettings::fromJson(json::array()), nlohmann::json::exception);
}

TEST(ExportType, ReadOnItsOwnMapsUnknownTextsAndRefusesNonStrings)
{
    EXPECT_EQ(json("builtin-preset").get<ExportType>(), ExportType::builtinPreset);
    // Read alone, the type has no paramVersion beside it, so an unknown text gives unknownPreset.
    // The fallback to custom for version 1 belongs to the reader of the whole record.
    EXPECT_EQ(json("kadrel.user.x").get<ExportType>(), ExportType::unknownPreset);
    EXPECT_THROW(json(3).get<ExportType>(), nlohmann::json::exception);
    EXPECT_EQ(json(ExportType::userPreset), json("user-preset"));
    EXPECT_EQ(allCases<ExportType>().size(), 7);
    EXPECT_TRUE(ExportTypes::isStreamOrSpecialExport(ExportType::proxy));
    EXPECT_FALSE(ExportTypes::isStreamOrSpecialExport(ExportType::unknownPreset));
    // The strict enumerations of the record refuse any other text.
    EXPECT_THROW(json("Medium").get<EncoderPreset>(), nlohmann::json::exception);
    EXPECT_THROW(json("vbr").get<RateControlMode>(), nlohmann::json::exception);
    // The list of cases starts with the fastest preset, so its order can be relied on for the
    // first entry.
    EXPECT_EQ(allCases<EncoderPreset>().first(), EncoderPreset::ultrafast);
}
