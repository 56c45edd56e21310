/*
 * Exercises cancellation tokens as shared handles: through copies, callbacks, scoped
 * registrations, links between tokens and delivery to another thread. Most tests cancel through
 * one handle and look at the effect through another.
 */
#include "Foundation/CancellationError.h"
#include "Foundation/CancellationToken.h"

#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <QThread>

TEST(CancellationToken, CopiesShareStateAndCallbacksRunOnce)
{
    CancellationToken token;
    CancellationToken copy = token;
    int calls = 0;
    token.onCancel([&] { ++calls; });
    EXPECT_NO_THROW(copy.throwIfCancelled());
    copy.cancel();
    token.cancel();
    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(calls, 1);
    EXPECT_THROW(token.throwIfCancelled(), CancellationError);

    // Registering after cancellation runs at once.
    token.onCancel([&] { ++calls; });
    EXPECT_EQ(calls, 2);
}

TEST(CancellationToken, RemovedCallbacksAndNoneTokenNeverFire)
{
    CancellationToken token;
    int calls = 0;
    {
        // The registration ends with this scope, before the cancel below, and takes its callback
        // with it.
        CancellationRegistration reg(token, [&] { ++calls; });
    }
    token.cancel();
    EXPECT_EQ(calls, 0);

    CancellationToken never = CancellationToken::none();
    never.cancel();
    EXPECT_FALSE(never.isCancelled());
}

TEST(CancellationToken, LinkedTokenFollowsEitherParent)
{
    CancellationToken a, b;
    CancellationToken linked = a.linkedWith(b);
    EXPECT_FALSE(linked.isCancelled());
    b.cancel();
    EXPECT_TRUE(linked.isCancelled());
    // Linking works one way: cancelling b reaches the linked token but must not spread to a.
    EXPECT_FALSE(a.isCancelled());
}

TEST(CancellationToken, ContextCallbackRunsOnContextThread)
{
    CancellationToken token;
    QObject context;
    QThread *ranOn = nullptr;
    token.onCancel([&] { ranOn = QThread::currentThread(); }, &context);
    QThread *worker = QThread::create([&] { token.cancel(); });
    worker->start();
    // This thread is blocked here while the worker cancels, so a callback bound to the context can
    // only run in the wait that follows.
    worker->wait();
    delete worker;
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return ranOn != nullptr; }));
    EXPECT_EQ(ranOn, context.thread());
}
