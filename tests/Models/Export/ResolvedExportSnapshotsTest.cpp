/*
 * Checks how a stored set of resolved encoder paths is matched to a source video, narrowed to a
 * single path, and carried through JSON. The helpers build a usable set whose signature comes from
 * the same fixed video the tests query with, so selection succeeds until a test spoils one input.
 * Selection first needs a fitting version, the completeness flag and a compatible signature; it
 * then walks the engine order for hardware and may fall back to software. The JSON test covers the
 * exact text written and the refusal of damaged records.
 */
#include "Models/Export/ResolvedExportSnapshots.h"
#include "Models/JsonFields.h"
#include "Models/Video/VideoInfo.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

VideoInfo source(double frameRate = 30)
{
    VideoInfo v;
    v.codecName = QStringLiteral("h264");
    v.pixFmt = QStringLiteral("yuv420p");
    v.width = 1920;
    v.height = 1080;
    v.rotation = 0;
    v.frameRate = frameRate;
    v.format = QStringLiteral("mp4");
    return v;
}

// By default the path is usable: its arguments are non-empty and it is marked complete. Tests pass
// an empty list or false to break one of these conditions at a time.
ResolvedPathSnapshot hw(HardwareEngine e, QStringList args = {QStringLiteral("-c:v"), QStringLiteral("hw")}, bool complete = true)
{
    return {ResolvedPathKind::hardware, e, args, complete};
}

ResolvedPathSnapshot sw(QStringList args = {QStringLiteral("-c:v"), QStringLiteral("libx264")}, bool complete = true)
{
    return {ResolvedPathKind::software, std::nullopt, args, complete};
}

// The signature is built from source() and "aac", so selectedPath() must be asked with an equal
// video and that audio codec, or it returns nothing before looking at the paths.
ResolvedExportSnapshots snapshots(bool hardware, bool downgrade, QList<ResolvedPathSnapshot> paths,
                                  QList<HardwareEngine> order = {HardwareEngine::videotoolbox, HardwareEngine::nvenc})
{
    const VideoInfo v = source();
    ResolvedExportSnapshots s;
    s.version = 1;
    s.sourceSignature = SourceSignature::make(&v, QStringLiteral("aac"));
    s.container = ExportFormat::mp4;
    s.hardwareEnabled = hardware;
    s.downgradeEnabled = downgrade;
    s.engineOrder = order;
    s.paths = paths;
    s.isComplete = true;
    // A fixed UTC time lets the JSON test compare the written text exactly.
    s.createdAt = QDateTime(QDate(2026, 1, 31), QTime(12, 0, 0), Qt::UTC);
    return s;
}

} // namespace

TEST(SourceSignatureTest, MadeLowerCasedAndComparedWithTolerance)
{
    VideoInfo v = source();
    v.codecName = QStringLiteral("HEVC");
    v.format = QStringLiteral("MOV");
    const auto s = SourceSignature::make(&v, QStringLiteral("AAC"));
    EXPECT_EQ(s.codecName, QStringLiteral("hevc"));
    EXPECT_EQ(s.format, QStringLiteral("mov"));
    EXPECT_EQ(s.audioCodec, QStringLiteral("aac"));

    // A null video leaves the picture fields at their defaults, while the audio codec is still
    // taken and lower-cased.
    const auto none = SourceSignature::make(nullptr, QStringLiteral("Opus"));
    EXPECT_EQ(none.audioCodec, QStringLiteral("opus"));
    EXPECT_EQ(none.width, 0);
    EXPECT_FALSE(none.isCompatible(none)); // no frame rate: compatible with nothing

    auto a = SourceSignature::make(&v, QStringLiteral("aac"));
    auto b = a;
    // The bound lies between the two tried differences: 0.0005 from 30 is accepted and 0.002 is
    // not.
    b.frameRate = 30.0005;
    EXPECT_TRUE(a.isCompatible(b));
    EXPECT_TRUE(b.isCompatible(a));
    b.frameRate = 30.002;
    EXPECT_FALSE(a.isCompatible(b));
    b = a;
    // Assigned directly, this name skips the lower-casing in make(), so the comparison itself has
    // to ignore case.
    b.codecName = QStringLiteral("HeVc");
    EXPECT_TRUE(a.isCompatible(b));
    b = a;
    b.width = 1922;
    EXPECT_FALSE(a.isCompatible(b));
    b = a;
    b.rotation = 90;
    EXPECT_FALSE(a.isCompatible(b));
    b = a;
    // NaN fails in both directions, so neither side may be treated as the reference that excuses
    // the other.
    b.frameRate = std::nan("");
    EXPECT_FALSE(a.isCompatible(b));
    EXPECT_FALSE(b.isCompatible(a));
}

TEST(ResolvedExportSnapshotsTest, SelectsHardwareInEngineOrderThenSoftware)
{
    const VideoInfo v = source();
    const auto aac = QStringLiteral("aac");
    auto all = [](HardwareEngine) { return true; };

    // The paths list nvenc first, yet videotoolbox wins because it leads engineOrder; the order of
    // the paths does not decide between engines.
    auto s = snapshots(true, true, {hw(HardwareEngine::nvenc), hw(HardwareEngine::videotoolbox), sw()});
    EXPECT_EQ(s.selectedPath(&v, aac, all), hw(HardwareEngine::videotoolbox));
    // Default predicate: only the local engine.
    EXPECT_EQ(s.selectedPath(&v, aac), hw(HardwareEngine::videotoolbox));

    // No engine available: the software path only when downgrade is allowed.
    auto none = [](HardwareEngine) { return false; };
    EXPECT_EQ(s.selectedPath(&v, aac, none), sw());
    s.downgradeEnabled = false;
    EXPECT_EQ(s.selectedPath(&v, aac, none), std::nullopt);

    // Unusable hardware paths are passed over; the next engine is tried.
    s = snapshots(true, false, {hw(HardwareEngine::videotoolbox, {}), hw(HardwareEngine::videotoolbox, {"-x"}, false),
                                hw(HardwareEngine::nvenc)});
    EXPECT_EQ(s.selectedPath(&v, aac, all), hw(HardwareEngine::nvenc));
    // An engine missing from engineOrder is never selected.
    s = snapshots(true, false, {hw(HardwareEngine::qsv)});
    EXPECT_EQ(s.selectedPath(&v, aac, all), std::nullopt);

    // Hardware disabled: the software path whatever downgrade says.
    s = snapshots(false, false, {hw(HardwareEngine::videotoolbox), sw()});
    EXPECT_EQ(s.selectedPath(&v, aac, all), sw());
}

TEST(ResolvedExportSnapshotsTest, PredicateIsAskedOnlyWhileSearchingHardware)
{
    const VideoInfo v = source();
    QList<HardwareEngine> asked;
    // The spy records each engine it is asked about and accepts nvenc alone, which makes the order
    // and the end of the search visible.
    auto spy = [&](HardwareEngine e) { asked.append(e); return e == HardwareEngine::nvenc; };
    auto s = snapshots(true, true, {hw(HardwareEngine::nvenc), sw()},
                       {HardwareEngine::videotoolbox, HardwareEngine::nvenc, HardwareEngine::qsv});
    EXPECT_EQ(s.selectedPath(&v, QStringLiteral("aac"), spy), hw(HardwareEngine::nvenc));
    // The search stops at the first engine that is accepted and has a usable path, so qsv, third
    // in the order, is not asked.
    EXPECT_EQ(asked, (QList<HardwareEngine>{HardwareEngine::videotoolbox, HardwareEngine::nvenc}));
    asked.clear();
    s.hardwareEnabled = false;
    EXPECT_EQ(s.selectedPath(&v, QStringLiteral("aac"), spy), sw());
    EXPECT_TRUE(asked.isEmpty());
}

TEST(ResolvedExportSnapshotsTest, VersionCompletenessAndSourceGateSelection)
{
    const VideoInfo v = source();
    auto s = snapshots(false, false, {sw()});
    EXPECT_TRUE(s.selectedPath(&v, QStringLiteral("aac")).has_value());
    // The audio codec is part of the signature: the same video with another audio codec is a
    // different source.
    EXPECT_FALSE(s.selectedPath(&v, QStringLiteral("opus")).has_value());
    EXPECT_FALSE(s.selectedPath(nullptr, QStringLiteral("aac")).has_value());
    s.version = 2;
    EXPECT_FALSE(s.selectedPath(&v, QStringLiteral("aac")).has_value());
    EXPECT_EQ(s.softwarePath(), sw()); // looks at nothing but the paths
    s.version = 1;
    s.isComplete = false;
    EXPECT_FALSE(s.selectedPath(&v, QStringLiteral("aac")).has_value());
    EXPECT_EQ(s.softwarePath(), sw());
    // One path lacks arguments and the other is incomplete, so softwarePath() applies the same
    // usability rule as the hardware search.
    s.paths = {sw({}), sw({"-a"}, false)};
    EXPECT_EQ(s.softwarePath(), std::nullopt);
}

TEST(ResolvedExportSnapshotsTest, JsonRoundTripAndStrictReading)
{
    const auto s = snapshots(true, true, {hw(HardwareEngine::nvenc), sw()});
    const nlohmann::json j = s;
    EXPECT_EQ(j.at("createdAt"), "2026-01-31T12:00:00Z");
    EXPECT_EQ(j.at("container"), "mp4");
    EXPECT_EQ(j.at("engineOrder"), nlohmann::json::parse(R"(["videotoolbox","nvenc"])"));
    // A software path has no engine, and its key is left out rather than written as null.
    EXPECT_FALSE(j.at("paths").at(1).contains("engine"));
    EXPECT_EQ(j.get<ResolvedExportSnapshots>(), s);

    auto badEngine = j;
    badEngine["paths"][0]["engine"] = "vaapi";
    try {
        (void)badEngine.get<ResolvedExportSnapshots>();
        FAIL();
    } catch (const JsonFields::ReadError &e) {
        EXPECT_EQ(e.path(), "/paths/0/engine");
    }
    // One unknown name in the order fails the whole record; it is not dropped from the list.
    auto badOrder = j;
    badOrder["engineOrder"][1] = "metal";
    EXPECT_THROW((void)badOrder.get<ResolvedExportSnapshots>(), nlohmann::json::exception);
    for (const char *key : {"version", "sourceSignature", "container", "hardwareEnabled", "downgradeEnabled",
                            "engineOrder", "paths", "isComplete", "createdAt"}) {
        // Each turn starts from a fresh copy, so exactly one key is absent and each of the nine is
        // proved to be required.
        auto missing = j;
        missing.erase(key);
        EXPECT_THROW((void)missing.get<ResolvedExportSnapshots>(), nlohmann::json::exception) << key;
    }
    auto badDate = j;
    badDate["createdAt"] = "yesterday";
    EXPECT_THROW((void)badDate.get<ResolvedExportSnapshots>(), nlohmann::json::exception);
    auto offsetDate = j;
    // 13:00 at +01:00 is 12:00 UTC, and the 250 milliseconds must survive the reading.
    offsetDate["createdAt"] = "2026-01-31T13:00:00.250+01:00";
    EXPECT_EQ(offsetDate.get<ResolvedExportSnapshots>().createdAt.toUTC(),
              QDateTime(QDate(2026, 1, 31), QTime(12, 0, 0, 250), Qt::UTC));
}
