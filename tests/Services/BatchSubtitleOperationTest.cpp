#include "Services/BatchSubtitleOperation.h"

#include <gtest/gtest.h>

namespace {

CloudPricing pricing(qint64 pointsPerMinute, qint64 maxDurationMs)
{
    CloudPricing p;
    p.billing.pointsPerMinute = pointsPerMinute;
    p.billing.maxDurationMs = maxDurationMs;
    return p;
}

TEST(BatchSubtitleOperationEstimateTest, BillsWholeMinutesPerFileAtLeastOne)
{
    const auto made = BatchSubtitleOperation::estimate({30.0, 60.0, 60.001}, std::nullopt, std::nullopt);
    ASSERT_TRUE(made.estimate);
    EXPECT_EQ(made.estimate->billedMinutes, 1 + 1 + 2);
    EXPECT_EQ(made.estimate->durationMs, 30'000 + 60'000 + 60'001);
    EXPECT_EQ(made.estimate->fileCount, 3);
    EXPECT_FALSE(made.estimate->points) << "no price list";
    EXPECT_FALSE(made.estimate->pointsPerMinute);
    EXPECT_FALSE(made.estimate->availablePoints);
    EXPECT_EQ(made.overLimit, 0);
}

TEST(BatchSubtitleOperationEstimateTest, UnknownAndEmptyLengthsAreCountedButNotBilled)
{
    CloudAccount account;
    account.availablePoints = 0;
    const auto made = BatchSubtitleOperation::estimate({std::nullopt, 0.0004, 90.0}, pricing(3, 18'000'000), account);
    ASSERT_TRUE(made.estimate);
    EXPECT_EQ(made.estimate->fileCount, 3);
    EXPECT_EQ(made.estimate->billedMinutes, 2);
    EXPECT_EQ(made.estimate->points, 6);
    EXPECT_EQ(made.estimate->pointsPerMinute, 3);
    EXPECT_EQ(made.estimate->availablePoints, 0) << "a loaded balance of 0 is a balance";
    EXPECT_FALSE(BatchSubtitleOperation::estimate({}, std::nullopt, std::nullopt).estimate);
}

TEST(BatchSubtitleOperationEstimateTest, LengthLimitComesFromThePriceListEvenWithoutARate)
{
    // Exactly the limit is within it; one millisecond more is over.
    const auto made = BatchSubtitleOperation::estimate({60.0, 60.001}, pricing(0, 60'000), std::nullopt);
    EXPECT_EQ(made.overLimit, 1);
    EXPECT_FALSE(made.estimate->pointsPerMinute) << "a rate of 0 is no rate";
    EXPECT_EQ(BatchSubtitleOperation::estimate({18'000.0, 18'000.001}, std::nullopt, std::nullopt).overLimit, 1);
}

} // namespace
