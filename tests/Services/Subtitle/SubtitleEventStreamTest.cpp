#include "Foundation/CancellationError.h"
#include "Services/Subtitle/SubtitleEventStream.h"
#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

struct Reading {
    bool cancelled = false;
    bool ended = false;
    std::optional<SubtitleEvent> event;
};

QCoro::Task<void> readOne(SubtitleEventStream *stream, std::shared_ptr<Reading> reading)
{
    try {
        QCoro::Task<std::optional<SubtitleEvent>> next = stream->next();
        reading->event = co_await std::move(next);
    } catch (const CancellationError &) {
        reading->cancelled = true;
    }
    reading->ended = true;
}

} // namespace

// Whoever holds a stream may drop it while its reader waits for the next
// event: the reader must end (not stay suspended for ever) and the run must
// learn that nobody listens any more.
TEST(SubtitleEventStreamTest, DroppingTheStreamEndsAWaitingReaderWithACancellation)
{
    auto channel = std::make_shared<SubtitleEventChannel>();
    bool terminated = false;
    channel->setOnTermination([&terminated] { terminated = true; });
    auto stream = std::make_unique<SubtitleEventStream>(channel);
    auto reading = std::make_shared<Reading>();
    QCoro::Task<void> reader = readOne(stream.get(), reading);
    EXPECT_FALSE(reading->ended);

    stream.reset();
    EXPECT_TRUE(terminated);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return reading->ended; }));
    EXPECT_TRUE(reading->cancelled);
    EXPECT_FALSE(reading->event);

    // The run may still send before it notices; nothing reaches anyone.
    channel->yield(SubtitleEvent{SubtitleLogEntry{}});
    channel->finish();
}

TEST(SubtitleEventStreamTest, AWaitingReaderGetsTheNextEventThenTheEnd)
{
    auto channel = std::make_shared<SubtitleEventChannel>();
    SubtitleEventStream stream(channel);
    auto first = std::make_shared<Reading>();
    QCoro::Task<void> reader = readOne(&stream, first);
    SubtitleLogEntry entry;
    entry.message = QStringLiteral("step");
    channel->yield(SubtitleEvent{entry});
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return first->ended; }));
    ASSERT_TRUE(first->event && first->event->log());
    EXPECT_EQ(first->event->log()->message, QStringLiteral("step"));

    auto second = std::make_shared<Reading>();
    QCoro::Task<void> again = readOne(&stream, second);
    channel->finish();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return second->ended; }));
    EXPECT_FALSE(second->event);
    EXPECT_FALSE(second->cancelled);
}
