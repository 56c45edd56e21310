#include "App/SingleInstanceChannel.h"
#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFuture>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtConcurrent>

namespace {

// A later start sends from its own process; here from a thread of its own,
// while the running instance's event loop goes on.
bool sendFromAnotherStart(SingleInstanceChannel &sender, const QStringList &files, int timeoutMs = 5000)
{
    QFuture<bool> sending = QtConcurrent::run([&] { return sender.sendToRunningInstance(files, timeoutMs); });
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return sending.isFinished(); }, 60000));
    return sending.result();
}

} // namespace

TEST(SingleInstanceChannelTest, ALaterStartHandsItsFilesToTheRunningOne)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("instance.sock"));
    SingleInstanceChannel sender(name);
    // Nobody listens yet: the start becomes the running instance.
    EXPECT_FALSE(sender.sendToRunningInstance({QStringLiteral("/tmp/a.mp4")}, 200));

    SingleInstanceChannel running(name);
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &SingleInstanceChannel::filesReceived);
    const QStringList files{QStringLiteral("/videos/clip one.mp4"), QStringLiteral("/videos/ü.mov")};
    EXPECT_TRUE(sendFromAnotherStart(sender, files));
    ASSERT_EQ(received.count(), 1) << "taken before the sender was told so";
    EXPECT_EQ(received.at(0).at(0).toStringList(), files);

    // No files: still a message, so the running instance comes forward.
    EXPECT_TRUE(sendFromAnotherStart(sender, {}));
    ASSERT_EQ(received.count(), 2);
    EXPECT_TRUE(received.at(1).at(0).toStringList().isEmpty());

    // Once it winds down it takes nothing more, and a new start runs by itself.
    running.close();
    EXPECT_FALSE(sendFromAnotherStart(sender, files));
    SingleInstanceChannel next(name);
    EXPECT_TRUE(next.listen());
    EXPECT_EQ(received.count(), 2);
}

TEST(SingleInstanceChannelTest, AnInstanceThatNoLongerAnswersIsNotHandedTheFiles)
{
    // A quitting instance: its socket is still open and the system accepts a
    // connection and a message for it, but nothing reads them any more.
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("instance.sock"));
    QLocalServer dying;
    ASSERT_TRUE(dying.listen(name));

    SingleInstanceChannel sender(name);
    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(sender.sendToRunningInstance({QStringLiteral("/videos/clip.mp4")}, 1500));
    EXPECT_LT(waited.elapsed(), 30000) << "the start gives up on an instance that does not answer";
    // The start takes the place over and opens its own window.
    SingleInstanceChannel started(name);
    EXPECT_TRUE(started.listen());
}

TEST(SingleInstanceChannelTest, ArgumentsBecomeAbsolutePaths)
{
    const QStringList files = SingleInstanceChannel::filesFromArguments(
        {QStringLiteral("clip.mp4"), QStringLiteral("--verbose"), QStringLiteral("/abs/b.mov"),
         QStringLiteral("file:///abs/c%20d.m4v"), QStringLiteral("https://example.com/x.mp4"),
         QStringLiteral("../up/e.mp4")},
        QStringLiteral("/work/here"));
    EXPECT_EQ(files, (QStringList{QStringLiteral("/work/here/clip.mp4"), QStringLiteral("/abs/b.mov"),
                                  QStringLiteral("/abs/c d.m4v"), QStringLiteral("/work/up/e.mp4")}));
}
