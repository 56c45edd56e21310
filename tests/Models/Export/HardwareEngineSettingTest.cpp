/*
 * Tests the settings for one hardware encoder: when they are valid, how a list of them is reduced,
 * and how they are read from and written to JSON. Reading and validity are separate steps: a value
 * of the right type but out of range is still read, and normalizing the list is what drops it. A
 * single entry is read strictly and throws on a mismatch, whereas the failable list skips bad
 * elements and keeps the good ones.
 */
#include "Models/Export/HardwareEngineSettings.h"
#include "Models/FailableDecodable.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace {

// The value for the named mode comes first in both helpers, so their second and third arguments
// are swapped; the optional last one fills the field that mode does not use.
HardwareEngineSetting quality(HardwareEngine e, std::optional<qint64> q, std::optional<double> b = std::nullopt)
{
    return {e, HardwareControlMode::quality, q, b};
}

HardwareEngineSetting bitrate(HardwareEngine e, std::optional<double> b, std::optional<qint64> q = std::nullopt)
{
    return {e, HardwareControlMode::bitrate, q, b};
}

} // namespace

TEST(HardwareEngineSettingTest, ValidityBoundsAreInclusiveAndNonFiniteIsInvalid)
{
    const auto vt = HardwareEngine::videotoolbox;
    EXPECT_TRUE(quality(vt, 1).isValid());
    EXPECT_TRUE(quality(vt, 100).isValid());
    EXPECT_FALSE(quality(vt, 0).isValid());
    EXPECT_FALSE(quality(vt, 101).isValid());
    EXPECT_FALSE(quality(vt, -5).isValid());
    // A bit rate does not stand in for the missing quality: the field the mode uses must be
    // present.
    EXPECT_FALSE(quality(vt, std::nullopt, 8.0).isValid());
    EXPECT_TRUE(bitrate(vt, 0.1).isValid());
    EXPECT_TRUE(bitrate(vt, 800).isValid());
    EXPECT_FALSE(bitrate(vt, 800.5).isValid());
    EXPECT_FALSE(bitrate(vt, 0.05).isValid());
    EXPECT_FALSE(bitrate(vt, std::nullopt, 50).isValid());
    // NaN makes every ordered comparison false, so a check written as "below the minimum or above
    // the maximum" would let it through.
    EXPECT_FALSE(bitrate(vt, std::nan("")).isValid());
    EXPECT_FALSE(bitrate(vt, std::numeric_limits<double>::infinity()).isValid());
    // The field the mode does not use is not looked at.
    EXPECT_TRUE(quality(HardwareEngine::nvenc, 50, 3000).isValid());
}

TEST(HardwareEngineSettingTest, NormalizeKeepsFirstValidEntryPerEngine)
{
    using HE = HardwareEngine;
    // Invalid entries are dropped before the first is picked: quality 0 is skipped, 60 wins, and
    // the valid bit rate entry after it is a duplicate.
    EXPECT_EQ(HardwareEngineSettings::normalize({quality(HE::videotoolbox, 0), quality(HE::videotoolbox, 60),
                                                 bitrate(HE::videotoolbox, 10)}),
              (QList<HardwareEngineSetting>{quality(HE::videotoolbox, 60)}));
    EXPECT_TRUE(HardwareEngineSettings::normalize({bitrate(HE::nvenc, std::nullopt, 50)}).isEmpty());
    // The unused 3000 is kept as it is; normalizing selects entries and does not tidy their
    // fields.
    EXPECT_EQ(HardwareEngineSettings::normalize({quality(HE::nvenc, 50, 3000)}),
              (QList<HardwareEngineSetting>{quality(HE::nvenc, 50, 3000)}));
    // The result follows the order in which engines first appear, not the order of the enum.
    EXPECT_EQ(HardwareEngineSettings::normalize({quality(HE::qsv, 10), quality(HE::videotoolbox, 20), quality(HE::qsv, 30)}),
              (QList<HardwareEngineSetting>{quality(HE::qsv, 10), quality(HE::videotoolbox, 20)}));
    EXPECT_TRUE(HardwareEngineSettings::normalize({}).isEmpty());
}

TEST(HardwareEngineSettingTest, JsonOmitsAbsentFieldsAndReadsStrictly)
{
    const nlohmann::json written = bitrate(HardwareEngine::amf, 6.0);
    EXPECT_EQ(written, nlohmann::json::parse(R"({"engine":"amf","mode":"bitrate","bitrateMbps":6.0})"));
    EXPECT_FALSE(written.contains("quality"));
    EXPECT_EQ(written.get<HardwareEngineSetting>(), bitrate(HardwareEngine::amf, 6.0));

    // Quality 0 and a rate of 900 are both out of range, yet they must survive the round trip
    // unchanged.
    const auto roundTrip = nlohmann::json(quality(HardwareEngine::qsv, 0, 900.0)).get<HardwareEngineSetting>();
    EXPECT_EQ(roundTrip, quality(HardwareEngine::qsv, 0, 900.0)); // validity is not checked on read

    // In turn: unknown engine, missing engine, wrong case in the mode, number as text, fraction
    // for a whole number, value beyond 64 bits, bit rate as text, and an array instead of an
    // object.
    for (const char *bad : {R"({"engine":"vaapi","mode":"quality","quality":50})",
                            R"({"mode":"quality","quality":50})",
                            R"({"engine":"qsv","mode":"Quality"})",
                            R"({"engine":"qsv","mode":"quality","quality":"50"})",
                            R"({"engine":"qsv","mode":"quality","quality":50.5})",
                            R"({"engine":"qsv","mode":"quality","quality":1e300})",
                            R"({"engine":"qsv","mode":"bitrate","bitrateMbps":"8"})",
                            R"(["qsv"])"}) {
        EXPECT_THROW((void)nlohmann::json::parse(bad).get<HardwareEngineSetting>(), nlohmann::json::exception) << bad;
    }
    // The error must also name the failing field by its JSON path. Only this type is caught, so
    // another exception would escape and fail the test.
    try {
        (void)nlohmann::json::parse(R"({"engine":"vaapi","mode":"quality"})").get<HardwareEngineSetting>();
        FAIL();
    } catch (const JsonFields::ReadError &e) {
        EXPECT_EQ(e.path(), "/engine");
    }
}

TEST(HardwareEngineSettingTest, FailableListDropsUnreadableEntries)
{
    const auto list = nlohmann::json::parse(R"([
        {"engine":"videotoolbox","mode":"quality","quality":60},
        {"engine":"metal","mode":"quality","quality":60},
        {"engine":"nvenc","mode":"bitrate","bitrateMbps":3.5},
        42
    ])");
    // The unknown engine and the bare number 42 vanish without an error, and the two readable
    // entries keep their order.
    const auto read = FailableDecodable<HardwareEngineSetting>::readList(list);
    EXPECT_EQ(read, (QList<HardwareEngineSetting>{quality(HardwareEngine::videotoolbox, 60),
                                                  bitrate(HardwareEngine::nvenc, 3.5)}));
    // Leniency applies to the elements only: a value that is not an array still throws and is not
    // read as an empty list.
    EXPECT_THROW(FailableDecodable<HardwareEngineSetting>::readList(nlohmann::json::object()), nlohmann::json::exception);
}
