/*
 * Runs FFmpegRunner against the real ffmpeg and, mostly, against small shell scripts that take its
 * place and misbehave in one chosen way. A run is an async generator: the tool's standard error is
 * read line by line, progress comes out as snapshots, and a failure is thrown as a KadrelError.
 * The helper drain turns this into a RunOutcome the tests can compare. Scripts that must be
 * watched from outside write their process id to a file first, so a test can ask whether the
 * process has really gone after a stall, a cancel, a dropped stream or a quit.
 */
#include "Foundation/CancellationError.h"
#include "Foundation/LocalJobRegistry.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nRuntime.h"
#include "Localization/LocalizationStore.h"
#include "Models/KadrelError.h"
#include "Platform/ToolLocatorCheck.h"
#include "Services/FFmpegRunner.h"

#include "support/AsyncTest.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <functional>
#include <optional>

#include <sys/types.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Both parts can be filled at once: snapshots that came before a failure are kept beside its
// error.
struct RunOutcome {
    QList<FFmpegProgress> progress;
    std::optional<KadrelError> error;
};

// Iterates a run to its end; `onEach` sees every element as it arrives.
QCoro::Task<RunOutcome> drain(QCoro::AsyncGenerator<FFmpegProgress> generator,
                              std::function<void(const FFmpegProgress &)> onEach = {})
{
    // The generator is a parameter held by value, so it lives as long as this coroutine and is
    // destroyed with it.
    RunOutcome outcome;
    try {
        // The run's exceptions surface where it is resumed, here or at the increment below, so
        // both stand inside the try. Only KadrelError is turned into an outcome; a
        // CancellationError passes through to whoever awaits drain.
        auto it = co_await generator.begin();
        while (it != generator.end()) {
            outcome.progress << *it;
            if (onEach)
                onEach(*it);
            // The next element is asked for only after onEach has returned, so a cancel made in
            // there is already in force when the run resumes.
            co_await ++it;
        }
    } catch (const KadrelError &error) {
        outcome.error = error;
    }
    co_return outcome;
}

ToolLocator fakeTool(const QString &path)
{
    return ToolLocator(path, path, std::nullopt, ToolSource::userDirectory);
}

bool processAlive(pid_t pid)
{
    // Signal 0 delivers nothing and only asks whether the process exists. A child that has exited
    // but was not yet waited for still exists, so false also means that it has been reaped.
    return ::kill(pid, 0) == 0;
}

// Gives 0 when there is no file or no number in it. Callers must rule out 0 before asking
// processAlive, because kill takes 0 as the caller's own process group and would report it alive.
pid_t readPid(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toInt();
}

QList<qint64> outTimes(const QList<FFmpegProgress> &snapshots)
{
    QList<qint64> result;
    for (const FFmpegProgress &p : snapshots)
        result << p.outTimeMs;
    return result;
}

// Limits that let a stall play out in under a second or so: silence is ended after 400 ms, and a
// process that ignores SIGTERM gets 300 ms more before SIGKILL. The warning and the poll interval
// stay below the stall limit, so both come into play before it.
FFmpegRunner::Limits shortLimits()
{
    FFmpegRunner::Limits limits;
    limits.stallLimit = 400ms;
    limits.silenceWarning = 100ms;
    limits.pollInterval = 50ms;
    limits.terminateGrace = 300ms;
    limits.exitWait = 1000ms;
    return limits;
}

// Every test gets a directory of its own, removed with the fixture, so scripts and pid files of
// one test cannot be mistaken for another's. Asking for a script under a name already used in the
// same test puts the new body in its place.
class FFmpegRunnerTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString script(const QString &name, const QString &body) { return TestMedia::writeScript(path(name), body); }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(FFmpegRunnerTest, RealNullEncodeStreamsProgressToItsEnd)
{
    const ToolLocatorCheck check = ToolLocator::check(std::nullopt, true);
    ASSERT_TRUE(check.locator);
    FFmpegRunner runner(*check.locator);
    // Progress goes to pipe:2, standard error, which is the stream the runner reads, and -nostats
    // keeps the ordinary status line out of it.
    const RunOutcome outcome = AsyncTest::run(drain(runner.run(
        {"-hide_banner", "-nostats", "-progress", "pipe:2", "-f", "lavfi", "-i",
         "testsrc2=size=320x240:rate=25:duration=5", "-f", "null", "-"})));

    ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
    ASSERT_FALSE(outcome.progress.isEmpty());
    qint64 previous = -1;
    for (const FFmpegProgress &p : outcome.progress) {
        EXPECT_GE(p.outTimeMs, previous);
        // The parser raises hasUpdate on out_time_ms; by the time a snapshot reaches the consumer
        // the flag is down again, so it cannot count for the next one.
        EXPECT_FALSE(p.hasUpdate);
        previous = p.outTimeMs;
    }
    // Despite its name ffmpeg's out_time_ms counts microseconds, so five seconds are 5,000,000.
    // The tolerance of 100,000 is a tenth of a second, two and a half frames at 25 per second.
    EXPECT_NEAR(double(outcome.progress.last().outTimeMs), 5'000'000.0, 100'000.0);
    EXPECT_FALSE(outcome.progress.last().frame.isEmpty());
    EXPECT_EQ(outcome.progress.last().bitrate, "N/A"); // the null muxer writes no bytes
}

TEST_F(FFmpegRunnerTest, PathsThatLookLikeOptionsArePassedAsPlainArguments)
{
    const QString input = path("-i.mp4");
    ASSERT_TRUE(TestMedia::makeClip(input, 1.0));
    // Passed through a shell, this name would break at its spaces and start a second command at
    // the semicolon. The output is therefore looked for under exactly this name.
    const QString output = path("-y out; rm -rf x.mkv");
    const ToolLocatorCheck check = ToolLocator::check(std::nullopt, true);
    ASSERT_TRUE(check.locator);
    const RunOutcome outcome = AsyncTest::run(drain(FFmpegRunner(*check.locator).run(
        {"-hide_banner", "-nostats", "-progress", "pipe:2", "-i", input, "-c", "copy", "-f", "matroska", output})));
    ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
    EXPECT_TRUE(QFileInfo(output).size() > 0);
}

TEST_F(FFmpegRunnerTest, StartsWithNoStdinThenTheArgumentsInOrder)
{
    const QString args = path("args.txt");
    // Each argument is written on a line of its own, so one that contains a space shows up as one
    // line, and one that was split would show up as two.
    const QString tool = script("ffmpeg", QString("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n").arg(args));
    const QString input = path("my input.mp4");
    const RunOutcome outcome =
        AsyncTest::run(drain(FFmpegRunner(fakeTool(tool)).run({"-i", input, "/tmp/out $1.mp4"})));
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(outcome.progress.isEmpty());
    QFile file(args);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The "$1" must arrive unexpanded. The runner's own -nostdin comes first and keeps ffmpeg from
    // waiting for or consuming terminal input.
    EXPECT_EQ(QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts),
              (QStringList{"-nostdin", "-i", input, "/tmp/out $1.mp4"}));
}

TEST_F(FFmpegRunnerTest, ToolsThatCannotStartEndWithLaunchFailure)
{
    // A proper script in content, but created without the executable permission, which is then the
    // sole reason it cannot start.
    QFile plain(path("not-executable"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("#!/bin/sh\nexit 0\n");
    plain.close();
    const QString badInterpreter = path("bad-interpreter");
    TestMedia::writeScript(badInterpreter, "exit 0\n");
    {
        // Only the content is replaced; the permissions writeScript gave the file remain. The
        // scope closes it before the run, since Linux refuses to execute a file that is open for
        // writing.
        QFile f(badInterpreter);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/nonexistent/interpreter\nexit 0\n");
    }
    // Four ways for a start to fail: no such file, no permission, an interpreter that does not
    // exist, and a directory.
    for (const QString &tool : {path("missing"), path("not-executable"), badInterpreter, m_dir.path()}) {
        const RunOutcome outcome = AsyncTest::run(drain(FFmpegRunner(fakeTool(tool)).run({"-version"})));
        ASSERT_TRUE(outcome.error) << tool.toStdString();
        EXPECT_EQ(outcome.error->errorCase(), KadrelError::Case::processLaunchFailed) << tool.toStdString();
        EXPECT_FALSE(outcome.error->detail().isEmpty());
        EXPECT_TRUE(outcome.progress.isEmpty());
    }
}

TEST_F(FFmpegRunnerTest, NonZeroExitIsAFailureWithTheExitCodeAndFfmpegsLastErrorLines)
{
    // ffmpeg 5.1 refusing a copy of VP8 into MP4, after an earlier warning
    // and before lines that are no diagnostics.
    const QString tool = script(
        "ffmpeg",
        "echo 'out_time_ms=1' >&2\n"
        "echo '[vp8 @ 0x55f4200b0a00] Warning: not compiled with thread support' >&2\n"
        "echo '[mp4 @ 0x55f4200c8cc0] Could not find tag for codec vp8 in stream #0, codec not currently supported in container' >&2\n"
        "echo '    Last message repeated 1 times' >&2\n"
        "echo 'Could not write header for output file #0 (incorrect codec parameters ?): Invalid argument' >&2\n"
        "echo 'Error initializing output stream 0:0 -- ' >&2\n"
        "echo 'Stream mapping:' >&2\n"
        "exit 1\n");
    const auto language = LocalizationStore::shared().selection();
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    // The selection is shared by the whole process, and a failed ASSERT leaves the test early, so
    // the guard is what brings the earlier language back on every way out.
    const auto restore = qScopeGuard([&] { LocalizationStore::shared().setSelection(language); });
    const RunOutcome outcome = AsyncTest::run(drain(FFmpegRunner(fakeTool(tool)).run({})));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->errorCase(), KadrelError::Case::processLaunchFailed);
    // Three of the lines make up the reason, joined by "; ". The address in "[mp4 @
    // 0x55f4200c8cc0]" is dropped and the blank after the last "--" trimmed, while the warning,
    // the repeat notice and "Stream mapping:" are left out.
    EXPECT_EQ(outcome.error->detail(),
              L10nRuntime::text(L10nKeys::Reason::ffmpegExitCodeSaying,
                                {1, QStringLiteral("[mp4] Could not find tag for codec vp8 in stream #0, codec not "
                                                   "currently supported in container; Could not write header for "
                                                   "output file #0 (incorrect codec parameters ?): Invalid argument; "
                                                   "Error initializing output stream 0:0 --")}));
    EXPECT_TRUE(outcome.error->message().contains(QStringLiteral("Error initializing output stream 0:0")));

    // Without a line that says why, the status is all there is to say.
    const QString quiet = script("quiet", "echo 'out_time_ms=1' >&2\nexit 2\n");
    const RunOutcome silent = AsyncTest::run(drain(FFmpegRunner(fakeTool(quiet)).run({})));
    ASSERT_TRUE(silent.error);
    EXPECT_EQ(silent.error->detail(), L10nRuntime::text(L10nKeys::Reason::ffmpegExitCode, {2}));
}

TEST_F(FFmpegRunnerTest, AWriteRefusedForWantOfSpaceSaysTheDiskIsFull)
{
    // With 0 too: ffmpeg that could not write the file's end for want of
    // space (an MP4's index, written last) exits so and leaves a file
    // without it.
    for (const char *status : {"1", "0"}) {
        const QString tool = script(QStringLiteral("ffmpeg-%1").arg(status),
                                    QStringLiteral("echo 'av_interleaved_write_frame(): No space left on device' >&2\n"
                                                   "echo 'Error writing trailer of out.mp4: No space left on device' "
                                                   ">&2\nexit %1\n")
                                        .arg(status));
        const RunOutcome outcome = AsyncTest::run(drain(FFmpegRunner(fakeTool(tool)).run({})));
        ASSERT_TRUE(outcome.error) << "exit " << status;
        // The shortage outranks the status: exit 1 would otherwise be reported as
        // processLaunchFailed, and exit 0 as no error at all.
        EXPECT_EQ(outcome.error->errorCase(), KadrelError::Case::fileIOFailed) << "exit " << status;
        EXPECT_EQ(outcome.error->detail(), L10nRuntime::text(L10nKeys::Reason::diskFull)) << "exit " << status;
    }

    // The same words from a run that ends well are no failure.
    const QString recovered = script("ffmpeg-ok", "echo 'No space left on device' >&2\nexit 0\n");
    // Above, exit 0 came with lines telling of a failed write of the frames and of the trailer.
    // Here the bare words stand alone, and they do not turn exit 0 into a failure.
    EXPECT_FALSE(AsyncTest::run(drain(FFmpegRunner(fakeTool(recovered)).run({}))).error);
}

TEST_F(FFmpegRunnerTest, ASignalTheRunnerDidNotSendIsAFailure)
{
    for (const char *signalName : {"KILL", "TERM", "HUP"}) {
        // The shell sends the signal to itself through $$. TERM is among the three although the
        // runner uses it too, so the signal's number cannot settle who sent it: the runner has to
        // know whether it asked for the end.
        const QString tool =
            script("ffmpeg", QString("printf 'out_time_ms=5\\n' >&2\nkill -%1 $$\nsleep 5\n").arg(signalName));
        const RunOutcome outcome = AsyncTest::run(drain(FFmpegRunner(fakeTool(tool)).run({})));
        ASSERT_TRUE(outcome.error) << signalName;
        EXPECT_EQ(outcome.error->errorCase(), KadrelError::Case::processTerminatedBySignal) << signalName;
        // The snapshot written before the signal is still delivered ahead of the error.
        EXPECT_EQ(outTimes(outcome.progress), (QList<qint64>{5})) << signalName;
    }
}

TEST_F(FFmpegRunnerTest, AwkwardOutputIsReadLineByLine)
{
    // A line that is not UTF-8, carriage returns without newlines, "N/A" values and a
    // last line without a line end.
    const QString tool = script(
        "ffmpeg", "printf 'out_time_ms=1000\\n\\377\\376 junk error\\nspeed=N/A\\rout_time_ms=N/A\\r"
                  "out_time_ms=2000\\rout_time_ms=3000' >&2\n");
    const RunOutcome outcome = AsyncTest::run(drain(FFmpegRunner(fakeTool(tool)).run({})));
    EXPECT_FALSE(outcome.error);
    // Four out_time_ms lines give three snapshots, as the "N/A" one raises no update. The 3000 has
    // no line end, so what is left in the buffer must be parsed once the output closes.
    EXPECT_EQ(outTimes(outcome.progress), (QList<qint64>{1000, 2000, 3000}));
    ASSERT_FALSE(outcome.progress.isEmpty());
    // The speed came between the first and second snapshots and is still in the last: the snapshot
    // is carried on, not begun anew.
    EXPECT_EQ(outcome.progress.last().speed, "N/A");
}

TEST_F(FFmpegRunnerTest, SilenceIsStoppedAsAStall)
{
    const QString pidFile = path("pid");
    // Ignores SIGTERM, so the stall also needs the SIGKILL.
    const QString tool = script("ffmpeg", QString("echo $$ > '%1'\ntrap '' TERM\nwhile :; do sleep 0.05; done\n").arg(pidFile));
    const RunOutcome outcome = AsyncTest::run(drain(FFmpegRunner(fakeTool(tool), shortLimits()).run({})));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->errorCase(), KadrelError::Case::processStalled);
    // The limit of 400 ms is reported as 1, not rounded down to 0.
    EXPECT_EQ(outcome.error->detail(), L10nRuntime::text(L10nKeys::Reason::ffmpegStalledTimeout, {1}));
    const pid_t pid = readPid(pidFile);
    ASSERT_GT(pid, 0);
    // Checked without waiting: when a stall is reported, the process has already been killed and
    // reaped. A cancelled run makes no such promise.
    EXPECT_FALSE(processAlive(pid));
}

TEST_F(FFmpegRunnerTest, CompleteOutputWithoutAnExitIsNotASuccess)
{
    // Writes its last progress, closes standard error and never exits by itself.
    const QString tool = script("ffmpeg", "printf 'out_time_ms=9\\nprogress=end\\n' >&2\nexec 2>&-\n"
                                          "trap '' TERM\nwhile :; do sleep 0.05; done\n");
    // Neither "progress=end" nor the closed standard error stands in for an exit status. The run
    // goes on waiting and ends as a stall, after its one snapshot has been delivered.
    const RunOutcome outcome = AsyncTest::run(drain(FFmpegRunner(fakeTool(tool), shortLimits()).run({})));
    EXPECT_EQ(outTimes(outcome.progress), (QList<qint64>{9}));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->errorCase(), KadrelError::Case::processStalled);
}

TEST_F(FFmpegRunnerTest, OutputKeepsTheWatchdogQuiet)
{
    // A stall limit far above the gaps a busy machine puts between outputs
    // a tenth of a second apart; the warning well below the quiet spell.
    FFmpegRunner::Limits limits = shortLimits();
    limits.stallLimit = 2000ms;
    limits.silenceWarning = 200ms;

    // Longer than the stall limit in total, but never silent for that long.
    const QString tool = script("ffmpeg", "i=0; while [ $i -lt 30 ]; do i=$((i + 1)); "
                                          "printf 'out_time_ms=%d\\n' $i >&2; sleep 0.1; done\n");
    // Thirty lines a tenth of a second apart take about 3 s, more than the limit of 2000 ms, so
    // this passes only if each output starts the count of silence again.
    const RunOutcome outcome = AsyncTest::run(drain(FFmpegRunner(fakeTool(tool), limits).run({})));
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.progress.size(), 30);

    // Silent past the warning but not past the limit, then done: no error.
    const QString quiet = script("quiet", "sleep 0.5\nprintf 'out_time_ms=1\\n' >&2\nsleep 0.5\n");
    const RunOutcome quietOutcome = AsyncTest::run(drain(FFmpegRunner(fakeTool(quiet), limits).run({})));
    EXPECT_FALSE(quietOutcome.error);
    EXPECT_EQ(quietOutcome.progress.size(), 1);
}

TEST_F(FFmpegRunnerTest, CancelEndsTheStreamAtOnceAndKillsAProcessThatIgnoresTerm)
{
    const QString pidFile = path("pid");
    const QString tool = script("ffmpeg", QString("echo $$ > '%1'\ntrap '' TERM\ni=0\n"
                                                  "while :; do i=$((i+1)); printf 'out_time_ms=%d\\n' $i >&2; "
                                                  "sleep 0.1; done\n")
                                              .arg(pidFile));
    CancellationToken token;
    QElapsedTimer sinceCancel;
    pid_t pid = 0;
    const RunOutcome outcome =
        AsyncTest::run(drain(FFmpegRunner(fakeTool(tool)).run({}, token), [&](const FFmpegProgress &) {
            // The script writes its id before its first progress line, so the file is complete
            // when this callback runs.
            pid = readPid(pidFile);
            sinceCancel.start();
            token.cancel();
        }));
    EXPECT_FALSE(outcome.error);
    // The script goes on printing until it is killed, but nothing after the cancel reaches the
    // consumer, and the stream simply ends, without an error.
    EXPECT_EQ(outcome.progress.size(), 1);
    ASSERT_GT(pid, 0);
    // The consumer is released before the process has gone.
    EXPECT_TRUE(processAlive(pid));
    // The runner and its generator are gone by now, so the kill that follows the grace period must
    // not depend on either of them.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !processAlive(pid); }, 20000));
    // The process ignores TERM: it is killed once the grace period is over.
    EXPECT_GE(sinceCancel.elapsed(), 1900);
}

TEST_F(FFmpegRunnerTest, RunCancelledBeforeItStartsEndsWithoutErrorAndLeavesNoProcess)
{
    const QString pidFile = path("pid");
    const QString tool = script("ffmpeg", QString("echo $$ > '%1'\nprintf 'out_time_ms=1\\n' >&2\nexec sleep 30\n").arg(pidFile));
    CancellationToken token;
    token.cancel();
    const RunOutcome outcome = AsyncTest::run(drain(FFmpegRunner(fakeTool(tool)).run({}, token)));
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(outcome.progress.isEmpty());
    // The result is ignored on purpose: no pid file within half a second is a good outcome too. If
    // the process did start, the check below demands that it goes away.
    AsyncTest::waitUntil([&] { return QFileInfo::exists(pidFile); }, 500);
    if (const pid_t pid = readPid(pidFile)) {
        // Thanks to exec the sleep keeps the id the shell wrote down. It would last 30 s, longer
        // than the 20 s waited here, so it cannot pass by ending on its own.
        EXPECT_TRUE(AsyncTest::waitUntil([&] { return !processAlive(pid); }, 20000));
    }
}

TEST_F(FFmpegRunnerTest, DestroyingTheStreamTerminatesTheProcess)
{
    const QString pidFile = path("pid");
    const QString tool = script("ffmpeg", QString("echo $$ > '%1'\nwhile :; do printf 'out_time_ms=1\\n' >&2; "
                                                  "sleep 0.1; done\n")
                                              .arg(pidFile));
    // The runner is a named object that outlives the stream, so it is the generator's destruction
    // alone that has to stop the process.
    FFmpegRunner runner(fakeTool(tool));
    AsyncTest::run([&]() -> QCoro::Task<void> {
        auto generator = runner.run({});
        auto it = co_await generator.begin();
        EXPECT_NE(it, generator.end());
        // The generator goes out of scope here, mid-run.
    }());
    const pid_t pid = readPid(pidFile);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return !processAlive(pid); }, 20000));
}

TEST_F(FFmpegRunnerTest, RunsAtTheSameTimeKeepTheirOwnProgress)
{
    const QString a = script("a", "for i in 1 2 3; do printf 'out_time_ms=%d\\n' $i >&2; sleep 0.05; done\n");
    const QString b = script("b", "for i in 100 200; do printf 'out_time_ms=%d\\n' $i >&2; sleep 0.07; done\nexit 3\n");
    auto both = [&]() -> QCoro::Task<std::pair<RunOutcome, RunOutcome>> {
        // QCoro tasks start running when they are created, so both processes are under way before
        // the first is awaited. The different pauses let their lines arrive interleaved.
        auto first = drain(FFmpegRunner(fakeTool(a)).run({}));
        auto second = drain(FFmpegRunner(fakeTool(b)).run({}));
        RunOutcome x = co_await first;
        RunOutcome y = co_await second;
        co_return std::pair{x, y};
    };
    const auto [x, y] = AsyncTest::run(both());
    EXPECT_FALSE(x.error);
    EXPECT_EQ(outTimes(x.progress), (QList<qint64>{1, 2, 3}));
    ASSERT_TRUE(y.error);
    // The second run's exit status stays with it: the first ends without an error, and the failed
    // one keeps its two snapshots.
    EXPECT_EQ(y.error->detail(), L10nRuntime::text(L10nKeys::Reason::ffmpegExitCode, {3}));
    EXPECT_EQ(outTimes(y.progress), (QList<qint64>{100, 200}));
}

// A run asked for while the application quits (a probe answering during the
// wait for local work, say) never starts its process, so the quit is not held
// up by it and no ffmpeg is left behind.
TEST_F(FFmpegRunnerTest, ARunAskedForWhileTheApplicationQuitsNeverStartsItsProcess)
{
    const QString pidFile = path("pid");
    const QString tool = script("ffmpeg", QString("echo $$ > '%1'\nexec sleep 30\n").arg(pidFile));
    // Other work that ends a moment into the quit keeps the registry waiting.
    LocalJobRegistry::Job other = LocalJobRegistry::shared().begin();
    std::optional<QCoro::Task<void>> late;
    bool stoppedForQuit = false;
    // Nothing turns the event loop before shutDown waits, so this fires inside that wait, when the
    // quit has already begun.
    QTimer::singleShot(0, [&] {
        late.emplace([&]() -> QCoro::Task<void> {
            try {
                co_await drain(FFmpegRunner(fakeTool(tool)).run({}));
            } catch (const CancellationError &) {
                stoppedForQuit = true;
            }
        }());
    });
    // Ends the other work after 300 ms, well within the 10 s allowed, so a report that not
    // everything ended would point to the late run.
    QTimer::singleShot(300, [&] { other.end(); });
    const LocalJobRegistry::ShutdownReport report = LocalJobRegistry::shared().shutDown(10s);
    EXPECT_TRUE(report.allEnded);
    ASSERT_TRUE(late.has_value());
    // Its consumer hears that the work stopped for the quit, as for any run the quit stops.
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return stoppedForQuit; }, 5000));
    // Writing this file is the script's first act, so its absence shows that the script did not
    // get to run.
    EXPECT_FALSE(QFileInfo::exists(pidFile)) << "the process was started";
    if (const pid_t pid = readPid(pidFile)) {
        EXPECT_FALSE(processAlive(pid));
    }
}
