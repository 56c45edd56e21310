// The loopback HTTPS peer the web clients are tested against: a client that
// trusts only the default (system + test authority) store reaches it by
// address and by name, and its deliberate misbehaviours reach the client as
// errors rather than answers.
#include "support/FakeHttpPeer.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>

#include <memory>

namespace {

std::unique_ptr<QNetworkReply> get(QNetworkAccessManager &manager, const QByteArray &url, int transferTimeoutMs = 0)
{
    QNetworkRequest request{QUrl(QString::fromLatin1(url))};
    if (transferTimeoutMs > 0)
        request.setTransferTimeout(transferTimeoutMs);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished()) {
        EXPECT_TRUE(finished.wait(60'000));
    }
    return reply;
}

} // namespace

TEST(LoopbackTlsPeer, AnswersOverVerifiedTlsByAddressAndByName)
{
    FakeHttpPeer peer(FakeHttpPeer::Tls);
    ASSERT_TRUE(TestCertificateAuthority::shared().isValid()) << TestCertificateAuthority::shared().error().toStdString();
    peer.setResponder([](const FakeHttpPeer::Recorded &request) {
        return FakeHttpPeer::Reply{200, "you asked for " + request.target, {{"X-Test", "1"}}};
    });
    QNetworkAccessManager manager;
    for (const QByteArray &host : {QByteArray("127.0.0.1"), QByteArray("localhost")}) {
        SCOPED_TRACE(host.toStdString());
        const auto reply = get(manager, "https://" + host + ":" + QByteArray::number(peer.port()) + "/v1/ping?a=1");
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
        EXPECT_EQ(reply->readAll(), QByteArray("you asked for /v1/ping?a=1"));
        EXPECT_EQ(reply->rawHeader("X-Test"), QByteArray("1"));
    }
    EXPECT_EQ(peer.requests().size(), 2);
    EXPECT_TRUE(peer.baseUrl("/x").startsWith("https://127.0.0.1:"));
}

TEST(LoopbackTlsPeer, MisbehavingAnswersAreErrorsNotResults)
{
    FakeHttpPeer peer(FakeHttpPeer::Tls);
    // Routed by path: a client may retry an idempotent request on a fresh
    // connection, and every attempt must misbehave the same way.
    peer.setResponder([](const FakeHttpPeer::Recorded &request) {
        FakeHttpPeer::Reply reply{200, "short"};
        if (request.target == "/cut")
            reply.declaredLength = 1000;
        else if (request.target == "/stall")
            reply.stall = true;
        else
            reply.closeWithoutAnswer = true;
        return reply;
    });

    QNetworkAccessManager manager;
    const auto first = get(manager, peer.baseUrl("/cut"));
    EXPECT_NE(first->error(), QNetworkReply::NoError);
    const auto second = get(manager, peer.baseUrl("/stall"), 500);
    EXPECT_EQ(second->error(), QNetworkReply::OperationCanceledError); // the transfer timeout fired
    const auto third = get(manager, peer.baseUrl("/hangup"));
    EXPECT_NE(third->error(), QNetworkReply::NoError);
}
