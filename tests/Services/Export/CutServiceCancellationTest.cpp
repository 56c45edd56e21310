/*
 * Exercises the ways an export can end early or take a second path: cancelled, dropped by its
 * reader, killed by a signal, or retried in software after its hardware arguments fail. Shell
 * scripts stand in for ffmpeg where a test needs control, and they append their pid or arguments
 * to files that the test reads back. A test drains the service's event stream into a
 * StreamOutcome, then compares it with those files and with the output on disk. Where something
 * must happen while the export is still running, the stream is consumed by a separate task that
 * shares a Consumer with the test.
 */
#include "Models/KadrelError.h"
#include "Planning/ExportParamsBuilder.h"
#include "Services/Export/CutService.h"
#include "Services/Export/HardwareEncoderService.h"
#include "Services/FFmpegRunner.h"
#include "Services/Video/MetadataService.h"
#include "Services/Video/VideoService.h"

#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"
#include "support/MediaCheck.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <memory>

#include <sys/types.h>

using namespace CutServiceTestSupport;

namespace {

// The length is derived from the two times: segment(1, 2, 4) is 2 s long. Without settings the
// segment carries none of its own.
CutService::Segment segment(int id, double start, double end, std::optional<SegmentExportSettings> settings = {})
{
    return CutService::Segment{CutSegment{id, start, end, end - start},
                               SegmentProperties(id, std::nullopt, std::nullopt, false, false, false,
                                                 std::move(settings))};
}

// Gives one entry per recorded line. Skipping empty parts drops the piece after the last newline,
// so "123\n" counts as one.
QStringList lines(const QString &path)
{
    QFile file(path);
    // A file that was not created reads as no lines, so a script that was never started shows up
    // as a count of 0.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// True for an empty list as well, so callers first assert how many pids were recorded.
bool allGone(const QStringList &pids)
{
    for (const QString &pid : pids) {
        // Signal 0 delivers nothing and just asks whether the pid exists. A child that has ended
        // but has not been reaped still exists, so this waits for the reaping too.
        if (::kill(pid_t(pid.toInt()), 0) == 0)
            return false;
    }
    return true;
}

// A stream consumed by a task of its own, so that the test can act while it runs.
struct Consumer {
    // Filled in once the stream has ended; read it after finished turns true.
    StreamOutcome outcome;
    // Set last, after outcome, so that seeing it true means the outcome is complete.
    bool finished = false;
    // Grows while the stream runs, which tells the test that ffmpeg is reporting before any
    // outcome exists.
    int progressCount = 0;
};

// The stream and the shared pointer are taken by value, so both live in the coroutine for as long
// as it runs, whatever the caller does with its own copies.
QCoro::Task<void> consume(QCoro::AsyncGenerator<ExportEvent> stream, std::shared_ptr<Consumer> consumer)
{
    // The callable and the task are named: GCC 12 destroys a temporary that owns
    // something (here the shared consumer) twice when it sits in a co_await expression.
    std::function<void(const ExportEvent &)> countProgress = [consumer](const ExportEvent &event) {
        if (event.progressState())
            ++consumer->progressCount;
    };
    auto draining = drain(std::move(stream), std::move(countProgress));
    consumer->outcome = co_await std::move(draining);
    consumer->finished = true;
}

// Reads until the first progress event, then lets the stream go.
QCoro::Task<void> readFirstProgressThenDrop(QCoro::AsyncGenerator<ExportEvent> stream)
{
    // The end is tested before the event is read, so a stream without progress stops the loop too.
    // On return the coroutine's stream parameter is destroyed while the export is still running,
    // and that is the drop under test.
    auto it = co_await stream.begin();
    while (it != stream.end() && !(*it).progressState())
        co_await ++it;
}

// The helpers write their scripts to m_tools, while the pid and run records go to the clip's
// folder. Scripts append to those records, so a test that starts several runners must clear them
// in between if it counts lines.
class CutServiceCancellationTest : public SourceClipTest
{
protected:
    // One line per start of the endless script, so the number of lines is the number of ffmpeg
    // processes started.
    QString pidsPath() const { return path(QStringLiteral("pids")); }
    QString runsPath() const { return path(QStringLiteral("runs")); }

    // An ffmpeg that records its pid and reports progress every 0.1 s until it
    // is stopped, starting with the negative out time of priming encoders and an
    // "N/A"; with `ignoreTerm` only SIGKILL ends it.
    ToolLocator endlessFFmpeg(bool ignoreTerm)
    {
        // The loop appends five zeros to its counter, and ffmpeg's out_time_ms counts
        // microseconds: for i = 3 it reports 300000, or 0.3 s, which keeps pace with the 0.1 s
        // sleep. The trap line comes before the first report, so by the time a test sees progress
        // SIGTERM is already ignored.
        return scriptedFFmpeg(m_tools.path(),
                              QStringLiteral("echo $$ >> '%1'\n%2"
                                             "printf 'out_time_ms=-23220\\nprogress=continue\\n' >&2\n"
                                             "printf 'out_time_ms=N/A\\nprogress=continue\\n' >&2\n"
                                             "i=0\nwhile :; do\n"
                                             "  printf 'frame=%d\\nout_time_ms=%d00000\\nprogress=continue\\n' $i $i >&2\n"
                                             "  i=$((i+1)); sleep 0.1\ndone\n")
                                  .arg(pidsPath(), ignoreTerm ? QStringLiteral("trap '' TERM\n") : QString()));
    }

    // The real ffmpeg, each run's arguments recorded as one line.
    ToolLocator recordingFFmpeg()
    {
        // "$*" joins the arguments into one line, so lines count runs as long as no argument holds
        // a newline. "$@" passes them on unchanged, and exec lets the real ffmpeg take over the
        // script's pid, so signals and the exit status are its own.
        return scriptedFFmpeg(m_tools.path(),
                              QStringLiteral("echo \"$*\" >> '%1'\nexec '%2' \"$@\"\n").arg(runsPath(), realFFmpeg()));
    }

    // Settings replayed from a preset frozen on another machine: a hardware
    // list whose encoder this ffmpeg does not have, and the software list the
    // settings allow falling back to.
    static SegmentExportSettings frozenElsewhere(const VideoInfo &info)
    {
        SegmentExportSettings fields = masterSettings();
        fields.type = ExportType::custom;
        fields.paramVersion = 2;
        fields.codec = ExportCodec::h264;
        fields.size = 360;
        fields.crf = 30;
        fields.preset = EncoderPreset::ultrafast;
        fields.useHardwareEncoder = true;
        fields.downgradeEnabled = true;
        fields.hardwareEngines = {
            HardwareEngineSetting{HardwareEngine::videotoolbox, HardwareControlMode::quality, 60, std::nullopt}};
        // Built while the type is still custom; the unknown preset type is set on the copy
        // afterwards.
        ResolvedExportSnapshots snapshots =
            ExportParamsBuilder::makeResolvedSnapshots(fields, &info, QStringLiteral("aac"), true,
                                                       QDateTime::currentDateTimeUtc());
        // Only the hardware list is changed, from the encoder named here to one this ffmpeg lacks.
        // The software list stays usable, so the hardware run fails and the retry can succeed.
        for (ResolvedPathSnapshot &p : snapshots.paths) {
            if (p.kind == ResolvedPathKind::hardware)
                p.args.replaceInStrings(QStringLiteral("h264_vaapi"), QStringLiteral("h264_videotoolbox"));
        }
        SegmentExportSettings replay = fields;
        replay.type = ExportType::unknownPreset;
        replay.unrecognizedPresetId = QStringLiteral("kadrel.user.GONE");
        replay.resolvedSnapshots = snapshots;
        return replay;
    }

    // Holds the scripts, so it has to outlive the runners that start them; those are local to the
    // tests.
    QTemporaryDir m_tools;
};

} // namespace

// Three outputs are asked for and the token is cancelled during the first. The stream must then
// end without an error or a completed event, no second ffmpeg may start, and the running one must
// be gone even though it ignores SIGTERM.
TEST_F(CutServiceCancellationTest, CancellingMidRunStopsFFmpegAndNeverCompletes)
{
    FFmpegRunner runner(endlessFFmpeg(true));
    CutService service(runner, m_videoService, m_metadataService, noHardware());
    CancellationToken token;
    const StreamOutcome outcome = AsyncTest::run(
        drain(service.cutVideo(m_source, {segment(0, 0, 2), segment(1, 2, 4), segment(2, 4, 6)}, QString(),
                               {{0, path("out")}, {1, path("out")}, {2, path("out")}}, false, token),
              [&](const ExportEvent &event) {
                  // Frame 3 comes after the negative and the "N/A" out times, so the percentages
                  // checked below cover a run that has already been given both.
                  if (const ExportProgressState *p = event.progressState(); p && p->frame == "3")
                      token.cancel();
              }));
    EXPECT_FALSE(outcome.error);
    EXPECT_FALSE(outcome.cancelled); // a cancelled run just ends
    EXPECT_EQ(outcome.count(ExportEvent::Kind::prepared), 1);
    EXPECT_EQ(outcome.count(ExportEvent::Kind::completed), 0);
    for (const ExportProgressState &p : outcome.progress()) {
        // Outputs are counted from 1, and the first is the only one that was running.
        EXPECT_EQ(p.segmentOutputIndex, 1);
        // An out time of -23220 must not turn into a percentage below zero.
        EXPECT_GE(p.segmentPercent, 0.0);
        EXPECT_LE(p.segmentPercent, 100.0);
        EXPECT_GE(p.overallPercent, 0.0);
    }
    const QStringList pids = lines(pidsPath());
    ASSERT_EQ(pids.size(), 1); // no later output was started
    // It ignores SIGTERM: the SIGKILL 2 s later ends it.
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return allGone(pids); }, 20000));
    // A cancelled run leaves no metadata file behind.
    EXPECT_FALSE(QFileInfo::exists(path("kadrel-data/clip/clip-exif.json")));
}

// No token is involved here: destroying the generator alone has to stop the process.
TEST_F(CutServiceCancellationTest, DroppingTheStreamStopsFFmpeg)
{
    FFmpegRunner runner(endlessFFmpeg(false));
    CutService service(runner, m_videoService, m_metadataService, noHardware());
    AsyncTest::run(readFirstProgressThenDrop(service.cutSingleSegment(
        m_source, 0, 2, masterSettings(), std::nullopt, std::nullopt, QString(), path("out"), false, 0)));
    const QStringList pids = lines(pidsPath());
    // Needed before the wait, since allGone would pass at once on an empty list.
    ASSERT_EQ(pids.size(), 1);
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return allGone(pids); }, 20000));
}

// The endless export keeps the service busy while a second question is put to it. The answer must
// arrive with the export still unfinished, so one cannot be waiting for the other.
TEST_F(CutServiceCancellationTest, AHardwareQuestionIsAnsweredWhileAnExportRuns)
{
    FFmpegRunner runner(endlessFFmpeg(false));
    // Asks the system's ffmpeg, not the endless script, which would never return an answer.
    HardwareEncoderService hardware(systemTools());
    CutService service(runner, m_videoService, m_metadataService, hardware);
    CancellationToken token;
    auto consumer = std::make_shared<Consumer>();
    // The task is kept in a variable and not awaited, so the export goes on while the test
    // continues below.
    QCoro::Task<void> task = consume(
        service.extractAudio(m_source, 0, 4, std::nullopt, QString(), path("out"), false, token), consumer);
    // Probing the source comes first; on a busy machine that takes a while.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return consumer->progressCount > 0 || consumer->finished; }, 120000));
    // The wait above also ends when the export finishes, so that an early failure shows here at
    // once and not after two minutes.
    ASSERT_FALSE(consumer->finished);

    SegmentExportSettings hardwareSettings = masterSettings();
    hardwareSettings.type = ExportType::custom;
    hardwareSettings.paramVersion = 2;
    hardwareSettings.codec = ExportCodec::h264;
    hardwareSettings.useHardwareEncoder = true;
    hardwareSettings.hardwareEngines = {
        HardwareEngineSetting{HardwareEngine::videotoolbox, HardwareControlMode::quality, 60, std::nullopt}};
    const bool available = AsyncTest::run(service.isHardwareAvailable(hardwareSettings, std::nullopt));
    EXPECT_FALSE(available); // no VA-API render device on this machine
    // Still unfinished after the answer, which shows that the question did not wait for the
    // export.
    EXPECT_FALSE(consumer->finished);

    // The script has no end of its own, so the export has to be cancelled. The outcome is read
    // after the wait because it is written just before finished is set.
    token.cancel();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return consumer->finished; }, 60000));
    EXPECT_FALSE(consumer->outcome.error);
    EXPECT_EQ(consumer->outcome.count(ExportEvent::Kind::completed), 0);
}

// Covers the service's three entry points: a run of several segments, a single segment and an
// audio extract. Nobody cancelled, so a killed ffmpeg must surface as an error and not as a quiet
// end like a cancelled run's.
TEST_F(CutServiceCancellationTest, AnOutputEndedByASignalWeDidNotSendIsAFailure)
{
    // The for loop leaves the last argument, the output file, in "last". The script writes a
    // partial file and reports 1000000 µs, the whole 1 s segment, before killing itself, so
    // neither a file nor full progress may pass for success.
    FFmpegRunner runner(scriptedFFmpeg(m_tools.path(),
                                       "for last; do :; done\nprintf partial > \"$last\"\n"
                                       "printf 'out_time_ms=1000000\\nprogress=continue\\n' >&2\nkill -KILL $$\n"));
    CutService service(runner, m_videoService, m_metadataService, noHardware());
    const StreamOutcome run = AsyncTest::run(drain(service.cutVideo(
        m_source, {segment(0, 0, 1), segment(1, 1, 2)}, QString(), {{0, path("run")}, {1, path("run")}}, false)));
    const StreamOutcome single = AsyncTest::run(drain(service.cutSingleSegment(
        m_source, 0, 1, masterSettings(), std::nullopt, std::nullopt, QString(), path("single"), false, 0)));
    const StreamOutcome audio = AsyncTest::run(
        drain(service.extractAudio(m_source, 0, 1, std::nullopt, QString(), path("audio"), false)));
    for (const StreamOutcome *outcome : {&run, &single, &audio}) {
        // Asserted first because the next line reads through the optional error.
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->errorCase(), KadrelError::Case::processTerminatedBySignal);
        EXPECT_FALSE(outcome->completed());
    }
    EXPECT_FALSE(QFileInfo::exists(path("kadrel-data"))); // the run stopped before its metadata files
}

// The frozen hardware list names a missing encoder, so its run fails. What follows depends on the
// fallback setting and on whether the software list works, and the recorded runs show how many
// attempts were made.
TEST_F(CutServiceCancellationTest, AFrozenHardwareListThatFailsIsRetriedOnceInSoftware)
{
    const VideoInfo info = AsyncTest::run(m_videoService.videoInfo(m_source));
    // Frozen on another machine: an encoder this ffmpeg does not have.
    const SegmentExportSettings replay = frozenElsewhere(info);
    ASSERT_TRUE(replay.resolvedSnapshots->softwarePath());
    // Kept to compare with the arguments that the retried run reports.
    const QStringList softwareArgs = replay.resolvedSnapshots->softwarePath()->args;

    // The permission is stored twice, in the settings and in the snapshots, and this case turns
    // off both.
    SegmentExportSettings noFallback = replay;
    noFallback.downgradeEnabled = false;
    noFallback.resolvedSnapshots->downgradeEnabled = false;

    // The software list now names an encoder that does not exist, so the retry fails as well and
    // must not lead to a third attempt.
    SegmentExportSettings brokenSoftware = replay;
    for (ResolvedPathSnapshot &p : brokenSoftware.resolvedSnapshots->paths) {
        if (p.kind == ResolvedPathKind::software)
            p.args.replaceInStrings(QStringLiteral("libx264"), QStringLiteral("h264_nonexistent"));
    }

    struct Case {
        const char *what;
        SegmentExportSettings settings;
        // How many times ffmpeg is started: 2 when the software list follows the hardware one, 1
        // when falling back is not allowed.
        int runs;
        bool succeeds;
    };
    const Case cases[] = {
        {"software list runs after the hardware list failed", replay, 2, true},
        {"no fallback allowed", noFallback, 1, false},
        {"the software list fails too", brokenSoftware, 2, false},
    };
    int index = 0;
    for (const Case &c : cases) {
        // The script appends, so without this the second case would count 3 lines: two from the
        // first case and its own.
        QFile::remove(runsPath());
        FFmpegRunner runner(recordingFFmpeg());
        // Says the hardware encoder works, so the frozen hardware list is chosen.
        CutService service(runner, m_videoService, m_metadataService,
                           [](QString) -> QCoro::Task<bool> { co_return true; });
        const QString out = path(QStringLiteral("out%1").arg(index++));
        const StreamOutcome outcome = AsyncTest::run(drain(
            service.cutSingleSegment(m_source, 0, 1, c.settings, std::nullopt, std::nullopt, "cam", out, false, 0)));
        const QStringList runs = lines(runsPath());
        // Also guards the reads of the first and second entries below.
        ASSERT_EQ(runs.size(), c.runs) << c.what;
        EXPECT_TRUE(runs.first().contains("h264_videotoolbox")) << c.what;
        ASSERT_TRUE(outcome.prepared()) << c.what;
        EXPECT_EQ(outcome.prepared()->first().settings, c.settings) << c.what; // replayed as stored
        if (!c.succeeds) {
            ASSERT_TRUE(outcome.error) << c.what;
            // Both failing cases report the same error, whether the hardware or the software list
            // was the last to run.
            EXPECT_EQ(outcome.error->errorCase(), KadrelError::Case::processLaunchFailed) << c.what;
            EXPECT_FALSE(outcome.completed()) << c.what;
            continue;
        }
        ASSERT_FALSE(outcome.error) << c.what << ": " << outcome.error->message().toStdString();
        EXPECT_TRUE(runs.at(1).contains("libx264")) << c.what;
        ASSERT_TRUE(outcome.completed()) << c.what;
        const auto facts = probe(outcome.completed()->outputFiles.first());
        ASSERT_TRUE(facts) << c.what;
        EXPECT_EQ(facts->videoCodec, "h264");
        EXPECT_EQ(facts->height, 360);
        const ExportProgressState last = outcome.progress().last();
        // The frozen software list, and the source's streams, which the
        // retried run keeps as the first one does; its pictures end with the
        // segment (1 s, less the frame index's allowance).
        QStringList retried = softwareArgs + QStringList({"-map", "0:0", "-map", "0:1"});
        // The filter text is the argument right after "-vf", hence the + 1 below.
        const qsizetype filters = retried.indexOf("-vf");
        ASSERT_GE(filters, 0);
        // The trim goes in front of the frozen filters: 1 s less 0.001 s gives the end of 0.999.
        // The rest of the list must come through exactly as it was stored.
        retried[filters + 1] = "trim=end=0.999000," + retried[filters + 1];
        EXPECT_EQ(last.exportParams, retried);
        EXPECT_TRUE(last.configParams.isEmpty());
    }
}

// The retry builds its arguments from the software list, and it must limit the subtitles just as a
// run that starts with that list does. Both routes are cut from the same source and held to the
// same duration.
TEST_F(CutServiceCancellationTest, TheSoftwareRetryEndsItsSubtitlesWithItsPictureAsTheFirstRunWould)
{
    // A cue that runs on well past the segment's end, which ffmpeg keeps whole.
    const QString cues = path(QStringLiteral("cues.srt"));
    {
        // The inner scope closes the file, so the cue is fully written before ffmpeg reads it.
        QFile file(cues);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1\n00:00:00,500 --> 00:00:03,500\nlong cue\n\n");
    }
    const QString source = path(QStringLiteral("subtitled.mp4"));
    // Four seconds are enough to hold the whole cue, which ends at 3.5 s. Picture and sound are
    // copied, while the subtitles are converted to mov_text, the form MP4 takes.
    ASSERT_TRUE(TestMedia::ffmpeg({"-i", m_source, "-i", cues, "-map", "0", "-map", "1", "-t", "4", "-c", "copy",
                                   "-c:s", "mov_text", source}));
    const SegmentExportSettings replay = frozenElsewhere(AsyncTest::run(m_videoService.videoInfo(source)));

    const struct {
        const char *what;
        bool hardwareAnswer; // whether the frozen hardware list is tried first
    } cases[] = {
        {"the software list from the start", false},
        {"the software list after the hardware list failed", true},
    };
    int index = 0;
    for (const auto &c : cases) {
        // The real ffmpeg runs here, so the hardware list fails on its missing encoder and the
        // retry follows by itself.
        FFmpegRunner runner(systemTools());
        const bool hardware = c.hardwareAnswer;
        CutService service(runner, m_videoService, m_metadataService,
                           [hardware](QString) -> QCoro::Task<bool> { co_return hardware; });
        const QString out = path(QStringLiteral("subtitled%1").arg(index++));
        const StreamOutcome outcome = AsyncTest::run(
            drain(service.cutSingleSegment(source, 0, 1, replay, std::nullopt, std::nullopt, "cam", out, false, 0)));
        ASSERT_FALSE(outcome.error) << c.what << ": " << outcome.error->message().toStdString();
        ASSERT_TRUE(outcome.completed()) << c.what;
        const QString file = outcome.completed()->outputFiles.first();
        const QByteArray streams = MediaCheck::toolOutput(
            QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", file});
        // The subtitle stream must still be there; otherwise the short duration could come from
        // having dropped it.
        EXPECT_TRUE(streams.contains("subtitle")) << c.what << ": " << streams.toStdString();
        const auto facts = probe(file);
        ASSERT_TRUE(facts) << c.what;
        // A cue kept whole would stretch the file to about 3.5 s, far outside the 0.1 s allowed
        // around the 1 s segment.
        EXPECT_NEAR(facts->duration, 1.0, 0.1) << c.what;
    }
}
