/*
 * Checks how the issues found before an export are counted and resolved, and how export requests
 * and their parts compare. Issues of several severities go into one check together with the ids of
 * adjusted segments, and the counts are derived from both lists. Only blocking issues can count as
 * adjusted; the rest of the blocking ones are returned as unresolved. The second test covers
 * severity texts and equality, where a generated id makes separately built values differ.
 */
#include "Models/Export/ExportPreflightRequest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each call gives an issue that differs from others with the same contents, so a test must keep
// the returned value and compare copies of it.
ExportPreflightIssue issue(ExportPreflightSeverity severity, std::optional<qint64> segment)
{
    ExportPreflightIssue i;
    i.severity = severity;
    i.segmentId = segment;
    i.message = "m";
    return i;
}

} // namespace

TEST(ExportPreflightRequestTest, CountsAndUnresolvedIssues)
{
    ExportPreflightRequest check;
    EXPECT_FALSE(check.hasBlocking());
    EXPECT_EQ(check.warningCount(), 0);
    EXPECT_EQ(check.autoCount(), 0);
    EXPECT_EQ(check.adjustedCount(), 0);
    EXPECT_TRUE(check.unresolvedBlockingIssues().isEmpty());

    using S = ExportPreflightSeverity;
    // Segment 3 gets two blocking issues and a warning, which separates counting issues from
    // counting segments. The issue without a segment belongs to no single one, so adjusting
    // segments cannot resolve it.
    const auto b3a = issue(S::blocking, 3), b3b = issue(S::blocking, 3), b5 = issue(S::blocking, 5),
               bAll = issue(S::blocking, std::nullopt), w3 = issue(S::warning, 3), a7 = issue(S::auto_, 7);
    check.issues = {b3a, w3, b5, b3b, bAll, a7};
    check.adjustedSegmentIds = {3};
    EXPECT_TRUE(check.hasBlocking());
    // One adjusted segment resolves both of its blocking issues, hence 2 and not 1.
    EXPECT_EQ(check.adjustedCount(), 2);
    EXPECT_EQ(check.warningCount(), 1);
    EXPECT_EQ(check.autoCount(), 1);
    EXPECT_TRUE(check.isAdjusted(b3a));
    EXPECT_FALSE(check.isAdjusted(w3));
    // The remaining issues keep their order in the list.
    EXPECT_EQ(check.unresolvedBlockingIssues(), (QList<ExportPreflightIssue>{b5, bAll}));

    // Segment 3 is still marked as adjusted, but with only a warning left nothing counts.
    check.issues = {w3};
    EXPECT_EQ(check.adjustedCount(), 0);
}

TEST(ExportPreflightRequestTest, SeverityTextsAndIdentity)
{
    EXPECT_EQ(fromRawValue<ExportPreflightSeverity>(QStringLiteral("blocking")), ExportPreflightSeverity::blocking);
    EXPECT_EQ(fromRawValue<ExportPreflightSeverity>(QStringLiteral("auto")), ExportPreflightSeverity::auto_);
    EXPECT_FALSE(fromRawValue<ExportPreflightSeverity>(QStringLiteral("Blocking")).has_value());
    // The hash is that of the raw text, so the enum and its text hash alike.
    EXPECT_EQ(qHash(ExportPreflightSeverity::warning), qHash(QStringLiteral("warning")));

    ExportRequestItem item;
    item.segmentId = 4;
    ExportRequest first{QUuid::createUuid(), ExportRequestKind::segment(4), {item}, false, false, {}};
    // A copy keeps the id and stays equal until the id is replaced.
    ExportRequest second = first;
    EXPECT_EQ(first, second);
    second.id = QUuid::createUuid();
    EXPECT_FALSE(first == second);
    EXPECT_FALSE(ExportRequest{} == ExportRequest{}); // fresh ids
    EXPECT_FALSE(issue(ExportPreflightSeverity::warning, 1) == issue(ExportPreflightSeverity::warning, 1));

    auto nanItem = item;
    // NaN is unequal to itself, and the item's comparison keeps that, so such an item does not
    // even equal itself.
    nanItem.start = std::nan("");
    EXPECT_FALSE(nanItem == nanItem);
    EXPECT_EQ(item.id(), 4);
    EXPECT_FALSE(ExportRequestKind::segment(4) == ExportRequestKind::segmentAudio(4));

    ExportRequest whole;
    whole.kind = ExportRequestKind::wholeAudio();
    whole.hasAudio = true;
    EXPECT_TRUE(whole.items.isEmpty());
    EXPECT_FALSE(whole.hasGroupedSegments);
}
