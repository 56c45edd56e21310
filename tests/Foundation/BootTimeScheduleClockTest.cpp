/*
 * Compares the clock with the kernel's boot-time clock, then checks which of three scheduled wakes
 * fire.
 */
#include "Foundation/BootTimeScheduleClock.h"

#include "support/AsyncTest.h"

#include <time.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(BootTimeScheduleClock, CountsBootTimeAndFiresOnlyTheWaitsNotCancelled)
{
    BootTimeScheduleClock clock;
    timespec boot{};
    ::clock_gettime(CLOCK_BOOTTIME, &boot);
    // Read after the direct sample, so it cannot be below that sample's whole seconds.
    const auto reading = clock.now();
    EXPECT_GE(reading, std::chrono::seconds(boot.tv_sec));
    EXPECT_LT(reading - std::chrono::seconds(boot.tv_sec), 60s);

    bool cancelledFired = false;
    bool laterFired = false;
    bool pastFired = false;
    // Due 40 ms before the later wait, so once that one has fired, a failed cancel would normally
    // have shown.
    const auto cancel = clock.wakeAt(clock.now() + 20ms, [&] { cancelledFired = true; });
    clock.wakeAt(clock.now() + 60ms, [&] { laterFired = true; });
    clock.wakeAt(clock.now() - 1s, [&] { pastFired = true; }); // a deadline passed (as during sleep) fires at once
    cancel();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return laterFired && pastFired; }, 10000));
    EXPECT_FALSE(cancelledFired);
}
