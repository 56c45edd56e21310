/*
 * Raises real signals in the test process and checks that each arrives once as a Qt signal
 * carrying its number, and that the default action returns when the handler is destroyed.
 */
#include "Platform/TerminationSignals.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <csignal>

TEST(TerminationSignals, EachSignalArrivesOnTheEventLoopAndDefaultsComeBackAfterwards)
{
    {
        TerminationSignals handler;
        ASSERT_TRUE(handler.isInstalled());
        QSignalSpy spy(&handler, &TerminationSignals::terminationRequested);
        for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
            spy.clear();
            ASSERT_EQ(::raise(signalNumber), 0);
            // wait() sees only emissions made after it starts, so one that has already arrived is
            // counted first.
            ASSERT_TRUE(spy.count() == 1 || spy.wait(30000));
            EXPECT_EQ(spy.takeFirst().at(0).toInt(), signalNumber);
        }
        // A second handler in the same process would steal the first one's pipe.
        TerminationSignals second;
        EXPECT_FALSE(second.isInstalled());
    }
    struct sigaction current = {};
    ::sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}
