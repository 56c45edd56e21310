#include "App/SingleInstanceChannel.h"
#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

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
    EXPECT_TRUE(sender.sendToRunningInstance(files));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return received.count() == 1; }));
    EXPECT_EQ(received.at(0).at(0).toStringList(), files);

    // No files: still a message, so the running instance comes forward.
    EXPECT_TRUE(sender.sendToRunningInstance({}));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return received.count() == 2; }));
    EXPECT_TRUE(received.at(1).at(0).toStringList().isEmpty());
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
