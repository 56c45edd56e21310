/*
 * Checks how stored export settings are turned into the ones a run can use: hardware kept, swapped
 * for software or refused, and snapshots made afresh or replayed. The fixture hands CutService a
 * probe that gives a preset answer and notes each encoder it is asked about, so the result does
 * not depend on the machine. Most tests pass a described source through resolve(), which returns
 * either settings or an error. The last one exports a real clip and counts the questions asked
 * along the way.
 */
#include "Models/KadrelError.h"
#include "Planning/ExportParamsBuilder.h"
#include "Services/Export/CutService.h"
#include "Services/FFmpegRunner.h"
#include "Services/Video/MetadataService.h"
#include "Services/Video/VideoService.h"

#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <optional>

namespace {

// A full description of a 1080p H.264 source. Resolving works from these facts alone, so no file
// has to exist at the path.
VideoInfo h264Source()
{
    VideoInfo info;
    info.fileName = QStringLiteral("a.mp4");
    info.filePath = QStringLiteral("/v/a.mp4");
    info.duration = 12;
    info.width = 1920;
    info.height = 1080;
    info.format = QStringLiteral("mp4");
    info.frameRate = 25;
    info.codecName = QStringLiteral("h264");
    info.pixFmt = QStringLiteral("yuv420p");
    info.bitDepth = 8;
    info.profile = QStringLiteral("High");
    info.colorRange = QStringLiteral("tv");
    info.audioCodecName = QStringLiteral("aac");
    return info;
}

// Settings without an encoder preset, so that a test can tell whether a downgrade filled one in.
// The parameter version is left to each test, because version 1 is refused for custom settings.
SegmentExportSettings customSettings()
{
    SegmentExportSettings s = CutServiceTestSupport::masterSettings();
    s.type = ExportType::custom;
    s.codec = ExportCodec::h264;
    s.preset = std::nullopt;
    return s;
}

// An engine's entry at quality 60, with no bitrate since that mode needs none.
HardwareEngineSetting entry(HardwareEngine engine)
{
    return HardwareEngineSetting{engine, HardwareControlMode::quality, 60, std::nullopt};
}

// Holds a CutService on a fake hardware probe, with helpers that run its coroutines to their end.
class CutServiceResolutionTest : public ::testing::Test
{
protected:
    // A hardware probe that answers `m_answer` and records what it was asked.
    CutService::HardwareProbe probe()
    {
        // The answer is read when the probe is called, not when it is made, so a test can change
        // m_answer although the service was built earlier. The name is noted before answering, so
        // a question counts whichever way it is answered.
        return [this](QString encoder) -> QCoro::Task<bool> {
            m_asked.append(encoder);
            co_return m_answer;
        };
    }

    // After resolving, one of the two is set: the settings, or the error that stopped it.
    struct Outcome {
        std::optional<SegmentExportSettings> settings;
        std::optional<KadrelError> error;
    };

    // Errors are caught inside the coroutine: a task that throws never ends a
    // blocking wait.
    QCoro::Task<Outcome> resolving(SegmentExportSettings settings, VideoInfo info)
    {
        Outcome outcome;
        try {
            auto resolving = m_service.resolveForExport(settings, info, QStringLiteral("aac"),
                                                        QStringLiteral("cam-003"));
            outcome.settings = co_await std::move(resolving);
        } catch (const KadrelError &error) {
            // Only a KadrelError becomes part of the outcome; another kind of exception would
            // still leave the coroutine.
            outcome.error = error;
        }
        co_return outcome;
    }

    Outcome resolve(const SegmentExportSettings &settings, const VideoInfo &info = h264Source())
    {
        return AsyncTest::run(resolving(settings, info));
    }

    // This asks through the same probe as resolve(), so its questions land in m_asked too.
    bool available(const SegmentExportSettings &settings, const VideoInfo &info = h264Source())
    {
        return AsyncTest::run(m_service.isHardwareAvailable(settings, info));
    }

    bool m_answer = false;
    QStringList m_asked;
    FFmpegRunner m_runner{CutServiceTestSupport::systemTools()};
    VideoService m_videoService{CutServiceTestSupport::systemTools()};
    MetadataService m_metadataService{CutServiceTestSupport::systemTools()};
    // Comes last because members are built in the order they are declared: the service is given
    // the runner and both services, and its probe uses m_answer and m_asked.
    CutService m_service{m_runner, m_videoService, m_metadataService, probe()};
};

} // namespace

TEST_F(CutServiceResolutionTest, SoftwareSettingsGetFreshCompleteSnapshotsWithoutAProbe)
{
    SegmentExportSettings stored = customSettings();
    // Version 2 keeps the settings from being refused as out of date.
    stored.paramVersion = 2;
    const Outcome outcome = resolve(stored);
    ASSERT_TRUE(outcome.settings);
    EXPECT_FALSE(outcome.settings->useHardwareEncoder);
    EXPECT_EQ(outcome.settings->paramVersion, 2);
    ASSERT_TRUE(outcome.settings->resolvedSnapshots);
    EXPECT_TRUE(outcome.settings->resolvedSnapshots->isComplete);
    ASSERT_FALSE(outcome.settings->resolvedSnapshots->paths.isEmpty());
    for (const ResolvedPathSnapshot &path : outcome.settings->resolvedSnapshots->paths)
        EXPECT_TRUE(path.isUsable());
    // Software settings have no reason to ask about an encoder.
    EXPECT_TRUE(m_asked.isEmpty());
}

TEST_F(CutServiceResolutionTest, MasterKeepsItsSnapshotsAndBecomesVersionTwo)
{
    SegmentExportSettings master = *ExportParamsBuilder::buildPresetExportParams(ExportType::master, nullptr);
    master.paramVersion = 1; // a master copy has nothing that could be out of date
    const Outcome outcome = resolve(master);
    ASSERT_TRUE(outcome.settings);
    // Custom settings come back with new snapshots; a master copy comes back with none.
    EXPECT_FALSE(outcome.settings->resolvedSnapshots);
    EXPECT_EQ(outcome.settings->paramVersion, 2);
}

TEST_F(CutServiceResolutionTest, HardwareSettingsAreResolvedByTheProbe)
{
    // Stored hardware settings, the probe's answer, and what must come of them. `fails` means an
    // error instead of settings, and then `hardware` and `expectedCrf` are not looked at.
    // `available` is the answer of isHardwareAvailable for the same settings.
    struct Case {
        const char *what;
        ExportCodec codec;
        QList<HardwareEngineSetting> engines;
        bool downgrade;
        std::optional<qint64> crf;
        bool probeAnswer;
        // expectations
        bool fails;
        bool hardware;
        std::optional<qint64> expectedCrf;
        bool available;
    };
    // With fallback allowed, a failed videotoolbox entry turns hardware off and an unset CRF
    // becomes 23, while a CRF of 19 stays. An nvenc entry alone is unavailable even when the probe
    // says yes. With no engines at all, fallback only switches hardware off and fills in nothing.
    const Case cases[] = {
        {"the local engine works", ExportCodec::h264, {entry(HardwareEngine::videotoolbox)}, false, std::nullopt, true,
         false, true, std::nullopt, true},
        {"the local engine fails without fallback", ExportCodec::h264, {entry(HardwareEngine::videotoolbox)}, false,
         std::nullopt, false, true, false, std::nullopt, false},
        {"the local engine fails with fallback and no crf", ExportCodec::hevc, {entry(HardwareEngine::videotoolbox)},
         true, std::nullopt, false, false, false, 23, false},
        {"a crf that is set stays", ExportCodec::h264, {entry(HardwareEngine::videotoolbox)}, true, 19, false, false,
         false, 19, false},
        {"only another machine's engine, no fallback", ExportCodec::h264, {entry(HardwareEngine::nvenc)}, false,
         std::nullopt, true, true, false, std::nullopt, false},
        {"only another machine's engine, with fallback", ExportCodec::h264, {entry(HardwareEngine::nvenc)}, true,
         std::nullopt, true, false, false, 23, false},
        {"no engines, with fallback", ExportCodec::h264, {}, true, std::nullopt, true, false, false, std::nullopt,
         false},
        {"no engines, no fallback", ExportCodec::h264, {}, false, std::nullopt, true, true, false, std::nullopt, false},
        // AV1 has no hardware encoder: hardware is switched off without an error.
        {"av1", ExportCodec::av1, {entry(HardwareEngine::videotoolbox)}, false, std::nullopt, true, false, false,
         std::nullopt, false},
    };
    for (const Case &c : cases) {
        SegmentExportSettings stored = customSettings();
        stored.paramVersion = 2;
        stored.codec = c.codec;
        stored.useHardwareEncoder = true;
        // Set to an engine other than the one expected, so that the check for videotoolbox below
        // shows that resolving chose it.
        stored.engine = HardwareEngine::nvenc;
        stored.hardwareEngines = c.engines;
        stored.downgradeEnabled = c.downgrade;
        stored.crf = c.crf;
        m_answer = c.probeAnswer;

        EXPECT_EQ(available(stored), c.available) << c.what;
        // Counted from here because available() above may already have asked.
        const qsizetype askedBefore = m_asked.size();
        const Outcome outcome = resolve(stored);
        // One question for the output, whatever its answer.
        EXPECT_LE(m_asked.size() - askedBefore, 1) << c.what;
        if (c.fails) {
            ASSERT_TRUE(outcome.error) << c.what;
            EXPECT_EQ(outcome.error->errorCase(), KadrelError::Case::hardwareEncoderUnavailable) << c.what;
            // The error carries the name that was passed in for the segment, so that a message can
            // say which one it was.
            EXPECT_EQ(outcome.error->segmentNames(), QStringList{"cam-003"}) << c.what;
            continue;
        }
        ASSERT_TRUE(outcome.settings) << c.what;
        const SegmentExportSettings &r = *outcome.settings;
        EXPECT_EQ(r.useHardwareEncoder, c.hardware) << c.what;
        EXPECT_EQ(r.crf, c.expectedCrf) << c.what;
        if (c.hardware) {
            EXPECT_EQ(r.engine, HardwareEngine::videotoolbox) << c.what;
        }
        // 23 appears only where the fallback filled it in, and the rate control mode and preset
        // must then have been filled in with it.
        if (!c.hardware && c.expectedCrf == 23) {
            EXPECT_EQ(r.rateControlMode, RateControlMode::crf) << c.what;
            EXPECT_EQ(r.preset, EncoderPreset::medium) << c.what;
        }
        // Where no CRF was set and none was added, the rest of the software settings must have
        // stayed empty too.
        if (!c.crf && !c.expectedCrf) {
            EXPECT_FALSE(r.rateControlMode) << c.what;
            EXPECT_FALSE(r.preset) << c.what;
        }
        // The snapshots are frozen from the settings as stored, before any
        // downgrade: they still hold the hardware lists.
        ASSERT_TRUE(r.resolvedSnapshots) << c.what;
        // So a downgraded H.264 case has useHardwareEncoder off but hardwareEnabled still on in
        // its snapshots; only AV1 has both off.
        const bool storedCanUseHardware = c.codec != ExportCodec::av1;
        EXPECT_EQ(r.resolvedSnapshots->hardwareEnabled, storedCanUseHardware) << c.what;
    }
    // Only the local VA-API encoders are ever asked about.
    for (const QString &asked : m_asked)
        EXPECT_TRUE(asked == "h264_vaapi" || asked == "hevc_vaapi") << asked.toStdString();
}

TEST_F(CutServiceResolutionTest, SettingsThatCannotRunAreRefused)
{
    // Three separate reasons to refuse: an old parameter version, a lost preset with no snapshots
    // to fall back on, and a lost preset whose snapshots were made for another source.
    SegmentExportSettings legacy = customSettings();
    legacy.paramVersion = 1;

    SegmentExportSettings lostPreset = customSettings();
    lostPreset.paramVersion = 2;
    lostPreset.type = ExportType::unknownPreset;

    SegmentExportSettings otherSource = customSettings();
    otherSource.paramVersion = 2;
    VideoInfo other = h264Source();
    other.width = 640;
    other.height = 360;
    // Made for 640x360, while the loop resolves against the 1080p description. The type is still
    // custom at this point and is lost only afterwards, which leaves the snapshots as the only
    // thing to go by.
    otherSource.resolvedSnapshots = ExportParamsBuilder::makeResolvedSnapshots(otherSource, &other, "aac", true,
                                                                               QDateTime::currentDateTimeUtc());
    otherSource.type = ExportType::unknownPreset;

    for (const SegmentExportSettings &settings : {legacy, lostPreset, otherSource}) {
        const Outcome outcome = resolve(settings);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->errorCase(), KadrelError::Case::exportSettingsUnavailable);
    }
}

TEST_F(CutServiceResolutionTest, ReplayableSnapshotsAreReturnedUnchanged)
{
    SegmentExportSettings replay = customSettings();
    replay.paramVersion = 2;
    const VideoInfo source = h264Source();
    // Made from the same description that resolve() uses by default. That is what sets this case
    // apart from the refused one above: the preset is just as lost, but the snapshots fit the
    // source.
    replay.resolvedSnapshots = ExportParamsBuilder::makeResolvedSnapshots(replay, &source, "aac", true,
                                                                          QDateTime::currentDateTimeUtc());
    replay.type = ExportType::unknownPreset;
    replay.unrecognizedPresetId = QStringLiteral("kadrel.user.GONE");
    const Outcome outcome = resolve(replay);
    ASSERT_TRUE(outcome.settings);
    // Compares the settings as a whole, so the unknown type and the id of the lost preset must
    // come through as well.
    EXPECT_EQ(*outcome.settings, replay);
}

// The hardware encoder is asked about once for each output of a run: the
// answer its settings were resolved by is the one its command is planned by.
TEST_F(CutServiceResolutionTest, ARunAsksAboutTheHardwareOncePerOutput)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString source = directory.filePath(QStringLiteral("clip.mp4"));
    // cutVideo reads and cuts the file itself, so a real clip is needed here: two seconds, for the
    // segments 0-1 and 1-2.
    ASSERT_TRUE(TestMedia::makeClip(source, 2.0, QStringLiteral("160x120")));
    SegmentExportSettings settings = customSettings();
    settings.paramVersion = 2;
    settings.preset = EncoderPreset::ultrafast;
    settings.useHardwareEncoder = true;
    settings.hardwareEngines = {entry(HardwareEngines::local)};
    // Lets the round where the probe says no go on in software instead of stopping with an error.
    settings.downgradeEnabled = true;
    QList<CutService::Segment> segments;
    QMap<qint64, QString> directories;
    for (int i = 0; i < 2; ++i) {
        SegmentProperties properties(i);
        properties.exportSettings = settings;
        segments.append({CutSegment{i, i * 1.0, i + 1.0, 1.0}, properties});
        directories.insert(i, directory.filePath(QStringLiteral("out")));
    }
    for (const bool answer : {false, true}) {
        m_answer = answer;
        // The record belongs to the fixture and would otherwise still hold the first round's
        // questions.
        m_asked.clear();
        // Where the encoder is found the run uses it, and fails where the
        // machine has none after all: the questions are counted either way.
        AsyncTest::run(CutServiceTestSupport::drain(
            m_service.cutVideo(source, segments, QString(), directories, true)));
        // Two outputs give two questions. Asking again while the command is planned would make
        // four.
        EXPECT_EQ(m_asked, (QStringList{"h264_vaapi", "h264_vaapi"})) << "answer " << answer;
    }
}
