/*
 * Proves that ffmpeg accepts the generated argument lists, which the string comparisons of other
 * tests cannot show. Two short clips are made once for the suite, one lossy and one ProRes with
 * PCM sound. The test collects settings as cases, turns each into a plan, wraps its arguments in a
 * segment command, and then starts the whole batch together before waiting for results. It needs
 * an ffmpeg on the path with the software encoders used here.
 */
#include "ExportTestSources.h"

#include "Planning/ExportParamsBuilder.h"
#include "support/TestMedia.h"

#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace ExportTestSources;
namespace B = ExportParamsBuilder;

// Generated argument lists run through the installed ffmpeg on tiny clips, the
// way the runner's command head frames them, with the output discarded.
class ExportParamsBuilderSmokeTest : public ::testing::Test
{
protected:
    // Runs once before the first test. The clips are only read afterwards, so parallel processes
    // can share them.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        h264Clip = dir->filePath("clip.mp4");
        proresClip = dir->filePath("prores.mov");
        ASSERT_TRUE(TestMedia::makeClip(h264Clip, 1.0));
        // A one-second 10-bit 4:2:2 clip with PCM sound. It lets the cases below cover following
        // ProRes, reducing to 8 bits, and sound that mp4 cannot take as it is.
        ASSERT_TRUE(TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1", "-f", "lavfi",
                                       "-i", "sine=frequency=300:sample_rate=48000:duration=1", "-c:v", "prores_ks",
                                       "-profile:v", "standard", "-pix_fmt", "yuv422p10le", "-c:a", "pcm_s16le",
                                       "-shortest", proresClip}));
    }
    static void TearDownTestSuite()
    {
        // Destroying the QTemporaryDir also deletes the clips in it, so no process may still be
        // reading them.
        delete dir;
        dir = nullptr;
    }

    struct Run {
        QString what;
        QStringList args;
        // A QProcess can be neither copied nor moved; holding it by pointer lets a Run move into
        // and within the vector.
        std::unique_ptr<QProcess> process;
    };

    // Starts one ffmpeg per list at once (each takes about a second here) and
    // checks every exit status.
    static void runAll(std::vector<Run> &runs)
    {
        for (Run &r : runs) {
            r.process = std::make_unique<QProcess>();
            r.process->setProgram("ffmpeg");
            // -nostdin keeps the parallel processes from reading the terminal.
            r.process->setArguments(QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + r.args);
            r.process->start();
        }
        for (Run &r : runs) {
            // Up to 120 seconds for each process. As they already run side by side, the waits
            // overlap. A missing ffmpeg also ends up here as a failure, because a process that did
            // not start cannot finish.
            const bool finished = r.process->waitForFinished(120000);
            EXPECT_TRUE(finished && r.process->exitStatus() == QProcess::NormalExit && r.process->exitCode() == 0)
                << r.what.toStdString() << ": " << r.args.join(' ').toStdString() << "\n"
                << r.process->readAllStandardError().toStdString();
        }
    }

    // Seeks to 0.2 s and takes 0.4 s, which ends at 0.6 s, well within the one-second clip. The
    // options before -i apply to the input, so the plan's arguments must follow it. The process
    // stays null until runAll() creates it.
    static Run segment(const QString &what, const QString &input, const QStringList &args)
    {
        return {what,
                QStringList{"-ss", "0.200000", "-noautorotate", "-i", input, "-t", "0.400000"} + args
                    + QStringList{"-f", "null", "-"},
                nullptr};
    }

    static inline QTemporaryDir *dir = nullptr;
    static inline QString h264Clip;
    static inline QString proresClip;
};

TEST_F(ExportParamsBuilderSmokeTest, GeneratedListsEncode)
{
    const VideoInfo h264 = video("h264", 320, 240, 25);
    // Written by hand to agree with the ProRes clip made above; the plan trusts this description
    // and does not look at the file.
    const VideoInfo prores = video("prores", 320, 240, 25, "yuv422p10le", "mov");

    struct Case {
        const char *what;
        SegmentExportSettings settings;
        const VideoInfo *source;
        QString audioCodec;
        QString input;
    };
    QList<Case> cases;
    // Each case starts from fresh custom() settings and changes only what it names. An empty input
    // means the h264 clip, so ProRes cases must pass both the matching source and its clip.
    auto add = [&](const char *what, auto change, const VideoInfo *source = nullptr, QString audio = "aac",
                   QString input = {}) {
        SegmentExportSettings s = custom();
        change(s);
        cases.append({what, s, source, audio, input});
    };
    const VideoInfo *src = &h264;
    add("master copy", [](auto &s) { s.type = ExportType::master; }, src);
    add("audio copy", [](auto &s) { s.type = ExportType::audio; }, src);
    // At 25 frames per second a keyframe every 2 seconds gives an interval of 50 frames, and 120
    // scales down from 240 lines.
    add("h264 crf, scale, keyframes", [](auto &s) {
        s.codec = ExportCodec::h264; s.crf = 18; s.preset = EncoderPreset::slow; s.size = 120; s.keyframeSeconds = 2;
        s.profile = ExportProfile::high; }, src);
    add("h264 cbr, fps, aac", [](auto &s) {
        s.codec = ExportCodec::h264; s.rateControlMode = RateControlMode::cbr; s.bitrate = 2.5; s.fps = 12.5;
        s.audioMode = ExportAudioMode::aac192; }, src);
    add("hevc crf, scale and fps", [](auto &s) {
        s.codec = ExportCodec::hevc; s.size = 180; s.fps = 29.97; s.preset = EncoderPreset::ultrafast; }, src);
    add("av1 crf", [](auto &s) { s.codec = ExportCodec::av1; s.av1Speed = 12; }, src);
    add("av1 cbr", [](auto &s) {
        s.codec = ExportCodec::av1; s.rateControlMode = RateControlMode::cbr; s.bitrate = 1.0; s.av1Speed = 12; }, src);
    add("prores follow, pcm into mov", [](auto &s) { s.proresProfile = ProResProfile::x4444xq; }, &prores,
        "pcm_s16le", proresClip);
    add("h264 from prores, pcm into mp4 as alac", [](auto &s) {
        s.codec = ExportCodec::h264; s.format = ExportFormat::mp4; s.preset = EncoderPreset::ultrafast; }, &prores,
        "pcm_s16le", proresClip);
    add("hevc, 10-bit source to 8-bit, aac256", [](auto &s) {
        s.codec = ExportCodec::hevc; s.audioMode = ExportAudioMode::aac256; s.preset = EncoderPreset::ultrafast;
        s.faststart = false; s.preserveMetadata = false; }, &prores, "pcm_s16le", proresClip);

    std::vector<Run> runs;
    for (const Case &c : cases) {
        // The same call a real export would plan with, preview off, so what is tested is the full
        // list and not a part of it.
        const auto args = B::makeStructuredPlan(c.settings, c.source, c.audioCodec, false).effectiveArgs();
        runs.push_back(segment(c.what, c.input.isEmpty() ? h264Clip : c.input, args));
    }

    // The frozen software path of a built-in preset replays as well.
    const auto preset = *B::buildBuiltInPresetExportParams("kadrel.builtin.p01", &h264);
    const auto snap = B::makeResolvedSnapshots(preset, &h264, "aac", true, QDateTime::currentDateTimeUtc());
    // Stops the test before the empty optional would be dereferenced below.
    ASSERT_TRUE(snap.softwarePath().has_value());
    runs.push_back(segment("built-in preset software path", h264Clip, snap.softwarePath()->args));

    runAll(runs);
}
