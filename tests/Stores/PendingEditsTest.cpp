#include "Stores/PendingEdits.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

// Writes end in any order (a retry and a quit's write overtake a slow one):
// only a file's newest write decides, so an older success ending late never
// lets go of edits whose newest write failed.
TEST(PendingEdits, KeepsAFileUntilItsNewestWriteIsOnDisk)
{
    PendingEdits<QString> pending;
    QSignalSpy changed(&pending, &PendingEditsSignal::changed);

    const quint64 first = pending.begin(QStringLiteral("a"), QStringLiteral("a1"));
    const quint64 second = pending.begin(QStringLiteral("a"), QStringLiteral("a2"));
    EXPECT_TRUE(pending.finish(QStringLiteral("a"), second, QStringLiteral("disk full")));
    EXPECT_FALSE(pending.finish(QStringLiteral("a"), first, std::nullopt)) << "an older write's success counts for nothing";
    ASSERT_EQ(pending.failed().size(), 1);
    EXPECT_EQ(pending.failed()[0].record, QStringLiteral("a2"));
    EXPECT_EQ(pending.failure(QStringLiteral("a")), QStringLiteral("disk full"));
    EXPECT_EQ(changed.count(), 1);

    // A retry under way keeps the failure until its own outcome.
    const quint64 retry = pending.begin(QStringLiteral("a"), QStringLiteral("a3"));
    EXPECT_EQ(pending.failure(QStringLiteral("a")), QStringLiteral("disk full"));
    EXPECT_TRUE(pending.finish(QStringLiteral("a"), retry, QStringLiteral("disk full")));
    EXPECT_EQ(changed.count(), 1) << "the same reason again changes nothing";

    // Failures are listed oldest first; a success lets go of its file only.
    pending.keepFailed(QStringLiteral("b"), QStringLiteral("b1"), QStringLiteral("read-only"));
    const quint64 third = pending.begin(QStringLiteral("a"), QStringLiteral("a4"));
    ASSERT_EQ(pending.failed().size(), 2);
    EXPECT_EQ(pending.failed()[0].key, QStringLiteral("a"));
    EXPECT_EQ(pending.failed()[1].key, QStringLiteral("b"));
    EXPECT_TRUE(pending.finish(QStringLiteral("a"), third, std::nullopt));
    EXPECT_EQ(pending.keys(), QStringList{QStringLiteral("b")});
    EXPECT_EQ(changed.count(), 3);

    // A write still under way is not given up with the failed ones.
    const quint64 fourth = pending.begin(QStringLiteral("c"), QStringLiteral("c1"));
    EXPECT_EQ(pending.discardFailed(), QStringList{QStringLiteral("b")});
    EXPECT_EQ(pending.keys(), QStringList{QStringLiteral("c")});
    EXPECT_FALSE(pending.hasFailed());
    EXPECT_TRUE(pending.finish(QStringLiteral("c"), fourth, std::nullopt));
    EXPECT_TRUE(pending.isEmpty());
    EXPECT_EQ(changed.count(), 4);
}

} // namespace
