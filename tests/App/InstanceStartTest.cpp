#include "App/InstanceStart.h"
#include "App/SingleInstanceChannel.h"
#include "Platform/ProfileLock.h"
#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFuture>
#include <QProcess>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <csignal>

#ifdef KADREL_RUNNING_INSTANCE

namespace {

// Another Kadrel, running on the profile and socket of `dir`.
struct RunningKadrel {
    QProcess process;
    QString output;

    RunningKadrel(const QTemporaryDir &dir, const char *mode)
    {
        process.start(QStringLiteral(KADREL_RUNNING_INSTANCE),
                      {dir.filePath(QStringLiteral("instance.lock")), dir.filePath(QStringLiteral("instance.sock")),
                       QString::fromLatin1(mode)});
        EXPECT_TRUE(said(QStringLiteral("running\n")));
    }
    ~RunningKadrel()
    {
        if (process.state() != QProcess::NotRunning) {
            ::kill(pid(), SIGKILL);
            process.waitForFinished(60000);
        }
    }
    qint64 pid() const { return process.processId(); }
    bool said(const QString &text)
    {
        return AsyncTest::waitUntil([&] {
            output += QString::fromUtf8(process.readAllStandardOutput());
            return output.contains(text) || process.state() == QProcess::NotRunning;
        }, 60000) && output.contains(text);
    }
};

InstanceStart::Decision startAgain(const QTemporaryDir &dir, ProfileLock &lock, const QStringList &files,
                                   InstanceStart::Timing timing = {})
{
    SingleInstanceChannel channel(dir.filePath(QStringLiteral("instance.sock")));
    QFuture<InstanceStart::Decision> deciding =
        QtConcurrent::run([&] { return InstanceStart::decide(channel, lock, files, timing); });
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return deciding.isFinished(); }, 120000));
    return deciding.result();
}

constexpr InstanceStart::Timing kPatient{std::chrono::minutes(2), std::chrono::minutes(2)};

} // namespace

// A later start hands its files to the running Kadrel; with that one stopped
// (SIGSTOP) it says so at once instead of waiting for an answer that cannot
// come, and it never runs beside it on the same profile.
TEST(InstanceStart, AStoppedKadrelIsNamedAtOnceAndNotJoinedOnItsProfile)
{
    QTemporaryDir dir;
    RunningKadrel running(dir, "serve");
    ProfileLock lock(dir.filePath(QStringLiteral("instance.lock")));

    InstanceStart::Decision decision = startAgain(dir, lock, {QStringLiteral("/videos/jump.mkv")});
    EXPECT_EQ(decision.outcome, InstanceStart::Outcome::handedOver);
    EXPECT_TRUE(running.said(QStringLiteral("got /videos/jump.mkv\n")));
    EXPECT_NE(lock.state(), ProfileLock::State::held);

    ASSERT_EQ(::kill(running.pid(), SIGSTOP), 0);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return ProfileLock::isStopped(running.pid()); }));
    // However long an answer may take, none is waited for from a stopped process.
    QElapsedTimer waited;
    waited.start();
    decision = startAgain(dir, lock, {QStringLiteral("/videos/clip.mov")}, kPatient);
    EXPECT_LT(waited.elapsed(), 60000);
    EXPECT_EQ(decision.outcome, InstanceStart::Outcome::otherNotAnswering);
    EXPECT_EQ(decision.otherProcess, running.pid());
    EXPECT_TRUE(decision.otherStopped);
    EXPECT_NE(lock.state(), ProfileLock::State::held);

    // Continued, it takes files again; ended, its profile is free for the next start.
    ASSERT_EQ(::kill(running.pid(), SIGCONT), 0);
    decision = startAgain(dir, lock, {QStringLiteral("/videos/clip.mov")}, kPatient);
    EXPECT_EQ(decision.outcome, InstanceStart::Outcome::handedOver);
    EXPECT_TRUE(running.said(QStringLiteral("got /videos/clip.mov\n")));
    ::kill(running.pid(), SIGKILL);
    ASSERT_TRUE(running.process.waitForFinished(60000));
    decision = startAgain(dir, lock, {QStringLiteral("/videos/clip.mov")});
    EXPECT_EQ(decision.outcome, InstanceStart::Outcome::run);
    EXPECT_EQ(lock.state(), ProfileLock::State::held);
}

// A running Kadrel that does not answer (its event loop held up) is not
// joined either; one that lets its profile go while it is waited for (it was
// quitting) is followed by the start.
TEST(InstanceStart, AKadrelThatDoesNotAnswerIsNamedAndOneThatQuitsIsFollowed)
{
    QTemporaryDir dir;
    ProfileLock lock(dir.filePath(QStringLiteral("instance.lock")));
    {
        RunningKadrel hung(dir, "hang");
        // Both waits run out: the other never answers nor lets go.
        const InstanceStart::Timing brief{std::chrono::milliseconds(100), std::chrono::milliseconds(100)};
        const InstanceStart::Decision decision = startAgain(dir, lock, {QStringLiteral("/videos/a.mp4")}, brief);
        EXPECT_EQ(decision.outcome, InstanceStart::Outcome::otherNotAnswering);
        EXPECT_EQ(decision.otherProcess, hung.pid());
        EXPECT_FALSE(decision.otherStopped);
        EXPECT_NE(lock.state(), ProfileLock::State::held);
    }
    // One that quits as the start connects: the start waits for the profile.
    RunningKadrel quitting(dir, "quit");
    const InstanceStart::Decision decision = startAgain(dir, lock, {}, kPatient);
    EXPECT_EQ(decision.outcome, InstanceStart::Outcome::run);
    EXPECT_EQ(lock.state(), ProfileLock::State::held);
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return quitting.process.state() == QProcess::NotRunning; }, 60000));
}

// A Kadrel still starting (its event loop not yet running) takes the files
// once it answers, rather than being named as one that does not.
TEST(InstanceStart, AKadrelStillStartingIsHandedTheFilesOnceItAnswers)
{
    QTemporaryDir dir;
    ProfileLock lock(dir.filePath(QStringLiteral("instance.lock")));
    RunningKadrel starting(dir, "late");
    SingleInstanceChannel channel(dir.filePath(QStringLiteral("instance.sock")));
    const InstanceStart::Timing answerBriefly{std::chrono::milliseconds(100), std::chrono::minutes(2)};
    QFuture<InstanceStart::Decision> deciding = QtConcurrent::run(
        [&] { return InstanceStart::decide(channel, lock, {QStringLiteral("/videos/late.mp4")}, answerBriefly); });
    starting.process.write("\n");
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return deciding.isFinished(); }, 120000));
    EXPECT_EQ(deciding.result().outcome, InstanceStart::Outcome::handedOver);
    EXPECT_TRUE(starting.said(QStringLiteral("got /videos/late.mp4\n")));
    EXPECT_NE(lock.state(), ProfileLock::State::held);
}

// The running Kadrel is the one on this profile: a start on another data
// folder (another XDG_DATA_HOME) runs by itself rather than hand its files
// to a Kadrel that would open them with settings and projects not its own,
// and one on the same folder, however written, still hands them over.
TEST(InstanceStart, AKadrelOnAnotherProfileIsNotHandedTheFiles)
{
    QTemporaryDir first;
    QTemporaryDir second;
    const QString firstProfile = first.filePath(QStringLiteral("Kadrel"));
    const QString secondProfile = second.filePath(QStringLiteral("Kadrel"));
    QProcess running;
    running.start(QStringLiteral(KADREL_RUNNING_INSTANCE),
                  {first.filePath(QStringLiteral("instance.lock")), SingleInstanceChannel::nameFor(firstProfile),
                   QStringLiteral("serve")});
    QString said;
    ASSERT_TRUE(AsyncTest::waitUntil([&] {
        said += QString::fromUtf8(running.readAllStandardOutput());
        return said.contains(QStringLiteral("running\n")) || running.state() == QProcess::NotRunning;
    }, 60000));
    ASSERT_TRUE(said.contains(QStringLiteral("running\n"))) << said.toStdString();

    {
        ProfileLock lock(second.filePath(QStringLiteral("instance.lock")));
        SingleInstanceChannel channel(SingleInstanceChannel::nameFor(secondProfile));
        EXPECT_EQ(InstanceStart::decide(channel, lock, {QStringLiteral("/videos/other.mp4")}).outcome,
                  InstanceStart::Outcome::run);
    }
    SingleInstanceChannel sameProfile(SingleInstanceChannel::nameFor(firstProfile + QStringLiteral("/./")));
    EXPECT_TRUE(sameProfile.sendToRunningInstance({QStringLiteral("/videos/same.mp4")}, 60000));
    EXPECT_TRUE(AsyncTest::waitUntil([&] {
        said += QString::fromUtf8(running.readAllStandardOutput());
        return said.contains(QStringLiteral("got /videos/same.mp4\n"));
    }, 60000));
    EXPECT_FALSE(said.contains(QStringLiteral("other.mp4")));
    running.kill();
    running.waitForFinished(60000);
}

#endif
