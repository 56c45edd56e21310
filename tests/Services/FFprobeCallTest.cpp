/*
 * Runs FFprobeCall on short shell scripts in place of ffprobe and checks that it gives either the
 * standard output or an error of the caller's making. call builds a request and passes it to
 * calling, a coroutine that turns a thrown KadrelError into a plain CallOutcome, while
 * AsyncTest::run blocks until that ends. The test goes from a good answer through a failing exit,
 * an error text and a timeout to a program that does not exist.
 */
#include "Services/FFprobeCall.h"

#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nRuntime.h"
#include "Models/KadrelError.h"
#include "support/AsyncTest.h"
#include "support/MediaToolTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <optional>

using namespace std::chrono_literals;

namespace {

// With no error, output holds what the program printed. With one, output stays empty, because the
// throw comes before the assignment.
struct CallOutcome {
    QByteArray output;
    std::optional<KadrelError> error;
};

// Errors are caught inside the coroutine, so the blocking wait always ends.
QCoro::Task<CallOutcome> calling(ToolLocator tools, FFprobeCall::Request request)
{
    CallOutcome outcome;
    try {
        auto running = FFprobeCall::standardOutput(std::move(tools), std::move(request), CancellationToken::none());
        outcome.output = co_await std::move(running);
    } catch (const KadrelError &error) {
        outcome.error = error;
    }
    co_return outcome;
}

CallOutcome call(const ToolLocator &tools, const L10nKey &exitReason, std::chrono::milliseconds timeout = 30s)
{
    // The last field turns a reason text into the caller's error, which is why the failures below
    // are expected as metadataSnapshotFailed.
    FFprobeCall::Request request{{QStringLiteral("-v"), QStringLiteral("quiet")}, timeout, exitReason,
                                 [](const QString &reason) { return KadrelError::metadataSnapshotFailed(reason); }};
    return AsyncTest::run(calling(tools, std::move(request)));
}

} // namespace

TEST(FFprobeCall, AnswersWithStandardOutputAndTurnsEveryFailureIntoTheCallersError)
{
    QTemporaryDir dir;
    const CallOutcome answered =
        call(MediaToolTestSupport::fakeProbe(dir.path(), QStringLiteral("printf '{\"a\": [%s]}' \"$2\"\n")),
             L10nKeys::Reason::exitCode);
    ASSERT_FALSE(answered.error);
    // The script prints its second argument, so "quiet" here shows that the arguments arrive in
    // order.
    EXPECT_EQ(answered.output, QByteArray("{\"a\": [quiet]}"));

    // The exit reason is the caller's: each service keeps its own wording.
    for (const L10nKey *reason : {&L10nKeys::Reason::exitCode, &L10nKeys::Reason::ffprobeExitCode}) {
        const CallOutcome exited =
            call(MediaToolTestSupport::fakeProbe(dir.path(), QStringLiteral("exit 3\n")), *reason);
        ASSERT_TRUE(exited.error);
        EXPECT_EQ(exited.error->errorCase(), KadrelError::Case::metadataSnapshotFailed);
        // The 3 is the script's exit status, filled into the caller's wording.
        EXPECT_EQ(exited.error->detail(), L10nRuntime::text(*reason, {3}));
    }

    // What ffprobe says of a file it cannot read is the reason, without its prefixes.
    FFprobeCall::Request refused{{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("/v/x.mp4")}, 30s,
                                 L10nKeys::Reason::ffprobeExitCode,
                                 [](const QString &reason) { return KadrelError::ffprobeFailed(reason); }};
    // $3 is the path, so the script's second line reads "/v/x.mp4: Invalid data found when
    // processing input", followed by a blank line. The bracketed line and the path prefix must
    // both be gone from the detail.
    const CallOutcome unreadable = AsyncTest::run(calling(
        MediaToolTestSupport::fakeProbe(dir.path(), QStringLiteral("echo '[mov,mp4,m4a @ 0x55d0] moov atom not found' >&2\n"
                                                                   "printf '%s: Invalid data found when processing input\\n\\n' \"$3\" >&2\n"
                                                                   "exit 1\n")),
        std::move(refused)));
    ASSERT_TRUE(unreadable.error);
    EXPECT_EQ(unreadable.error->detail(), QStringLiteral("Invalid data found when processing input"));

    // exec puts the sleep in the shell's own process, so stopping that process leaves no child
    // holding the output open.
    const CallOutcome hung = call(MediaToolTestSupport::fakeProbe(dir.path(), QStringLiteral("exec sleep 30\n")),
                                  L10nKeys::Reason::exitCode, 300ms);
    ASSERT_TRUE(hung.error);
    EXPECT_EQ(hung.error->errorCase(), KadrelError::Case::metadataSnapshotFailed);
    // Under a second of limit still reads as one second.
    EXPECT_EQ(hung.error->detail(), L10nRuntime::text(L10nKeys::Reason::ffmpegStalledTimeout, {1}));

    const CallOutcome missing = call(ToolLocator(QStringLiteral("/nonexistent/ffmpeg"),
                                                 QStringLiteral("/nonexistent/ffprobe"), std::nullopt,
                                                 ToolSource::systemPath),
                                     L10nKeys::Reason::exitCode);
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->errorCase(), KadrelError::Case::metadataSnapshotFailed);
    // Only a non-empty detail is asked for, as nothing here fixes its wording.
    EXPECT_FALSE(missing.error->detail().isEmpty());
}
