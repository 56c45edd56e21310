#pragma once

#include "Foundation/CancellableAwait.h"
#include "Foundation/CancellationError.h"
#include "support/AsyncTest.h"
#include "support/FakeHttpPeer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

// Cancels an upload of a 64 MiB file through the application's cancel path
// (CancellableAwait over the task) once `peer` has received its first MiB,
// and checks that the wire stops: the connection closes and the peer gets
// little more than what was already in the socket buffers. `start(path,
// token)` returns the upload's task.
template <typename Start>
void expectCancelStopsTheUpload(FakeHttpPeer &peer, Start start)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("big.mp3"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(64LL * 1024 * 1024));
    }
    CancellationToken token;
    auto awaiting = CancellableAwait::run(start(path, token), token);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return peer.bodyBytesReceived() >= 1024 * 1024; }));
    const qint64 atCancel = peer.bodyBytesReceived();
    token.cancel();
    EXPECT_THROW(AsyncTest::run(std::move(awaiting)), CancellationError);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return peer.closedConnections() >= 1; }));
    EXPECT_LT(peer.bodyBytesReceived() - atCancel, 16LL * 1024 * 1024);
    EXPECT_TRUE(peer.requests().isEmpty()) << "the whole body arrived";
}
