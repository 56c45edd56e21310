/*
 * Covers the small records an export hands on: progress, receipt, result and the event that
 * carries one of them. The receipt derives its savings from the two sizes, and the event exposes
 * its payload through one accessor per kind. The tests fix the starting values, the limits of the
 * savings and which accessor answers for which kind.
 */
#include "Models/Export/ExportProgressState.h"
#include "Models/Export/ExportReceipt.h"
#include "Models/Export/ExportResult.h"

#include <gtest/gtest.h>

namespace {

TEST(ExportProgressState, FreshRecordIsEmpty)
{
    const ExportProgressState state;
    EXPECT_TRUE(state.elapsed.isEmpty());
    EXPECT_TRUE(state.exportParams.isEmpty());
    EXPECT_TRUE(state.configParams.isEmpty());
    EXPECT_EQ(state.segmentPercent, 0);
    EXPECT_FALSE(state.exportIsHardware);
}

TEST(ExportReceipt, SavedBytesAndRatio)
{
    ExportReceipt receipt;
    receipt.sourceSize = 1000;
    receipt.outputSize = 250;
    EXPECT_EQ(receipt.savedBytes(), 750);
    EXPECT_DOUBLE_EQ(receipt.savedRatio(), 0.75);

    // 1000 - 4000 would give -3000; both the saved bytes and the ratio stop at 0 instead.
    receipt.outputSize = 4000; // outputs larger than the source
    EXPECT_EQ(receipt.savedBytes(), 0);
    EXPECT_EQ(receipt.savedRatio(), 0);

    // With no source size the ratio must be 0, as 0 / 0 would give NaN and fail the comparison.
    receipt.sourceSize = 0;
    receipt.outputSize = 0;
    EXPECT_EQ(receipt.savedRatio(), 0);
}

TEST(ExportResult, HoldsOutputsInOrder)
{
    // The names are deliberately not in alphabetical order, so sorting them would be noticed.
    const ExportResult result{{QStringLiteral("/o/b.mp4"), QStringLiteral("/o/a.mp4")}, 2.5, {}};
    EXPECT_EQ(result.outputFiles.first(), QStringLiteral("/o/b.mp4"));
}

} // namespace

#include "Models/Export/ExportEvent.h"

namespace {

TEST(ExportEvent, CarriesThePayloadOfItsKind)
{
    ExportProgressState state;
    state.overallPercent = 40;
    const ExportEvent progress = ExportEvent::progress(state);
    EXPECT_EQ(progress.kind(), ExportEvent::Kind::progress);
    // Stops the test before a null payload is dereferenced below.
    ASSERT_NE(progress.progressState(), nullptr);
    EXPECT_EQ(progress.progressState()->overallPercent, 40);
    // Asking for the payload of another kind gives null, so a caller can test the pointer instead
    // of the kind.
    EXPECT_EQ(progress.result(), nullptr);

    const ExportEvent done = ExportEvent::completed(ExportResult{{QStringLiteral("/o/a.mp4")}, 1.0, {}});
    EXPECT_EQ(done.kind(), ExportEvent::Kind::completed);
    EXPECT_EQ(done.result()->outputFiles.size(), 1);

    const ExportEvent prepared = ExportEvent::prepared({PreparedExportSettings{2, {}}});
    EXPECT_EQ(prepared.kind(), ExportEvent::Kind::prepared);
    EXPECT_EQ(prepared.preparedSettings()->first().segmentId, 2);
}

} // namespace
