// The storage and speech services' session: an answer past its cap is a
// failure that names the cap, never a body cut short and handed on.
#include "Services/Storage/StorageError.h"
#include "Services/Storage/StorageHttpSession.h"
#include "support/AsyncTest.h"
#include "support/FakeHttpPeer.h"

#include <gtest/gtest.h>

TEST(StorageHttpSession, AnAnswerPastTheCapFailsAndIsNeverHandedOn)
{
    FakeHttpPeer peer;
    StorageHttpSession::Options options;
    // The URL names a public host, but the port of the local peer goes into the options before the
    // session is built from them.
    options.loopbackPort = peer.port();
    options.maxBodyBytes = 4096;
    StorageHttpSession session(options);
    const auto query = [&] {
        return session.send({"POST", QUrl(QStringLiteral("https://speech.example.com/query")), {}, nullptr});
    };

    FakeHttpPeer::Reply chunked;
    // Chunk sizes are hexadecimal, so 2000 announces 8192 bytes. Without a Content-Length, the
    // excess shows only while the body is being read.
    chunked.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2000\r\n" + QByteArray(8192, '[') + "\r\n0\r\n\r\n";
    // The first reply is one byte over the cap, the second twice the cap.
    for (const FakeHttpPeer::Reply &tooLarge : {FakeHttpPeer::Reply{200, QByteArray(4097, '[')}, chunked}) {
        peer.enqueue(tooLarge);
        try {
            AsyncTest::run(query());
            ADD_FAILURE() << "an answer past the cap was handed on";
        } catch (const StorageError &error) {
            EXPECT_EQ(error.errorCase(), StorageError::Case::network);
            EXPECT_TRUE(error.detail().contains(QLatin1String("4 KiB"))) << error.detail().toStdString();
            // The description must stay short, which rules out quoting the oversized body in it.
            EXPECT_LT(error.errorDescription().size(), 300);
        }
    }

    // Exactly 4096 bytes still pass, so the cap is inclusive, and the same session works after two
    // failures.
    peer.enqueue({200, QByteArray(4096, '{')});
    EXPECT_EQ(AsyncTest::run(query()).body.size(), 4096);
}
