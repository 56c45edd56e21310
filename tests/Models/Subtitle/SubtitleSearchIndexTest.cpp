/*
 * Checks how a keyword picks cues out of a subtitle list and how the picked cues are then arranged
 * under the video's segments. An index is built from the cues and answers a keyword with a list of
 * integers; group() takes such a list together with the cues and the segments and returns groups
 * that name a segment and its cues. The grouping tests pass in a handwritten list of hits, so they
 * do not depend on the keyword search. Grouping has two modes, one over all given segments by
 * start time and one for a single active segment by overlap.
 */
#include "Models/Subtitle/SubtitleSearchIndex.h"

#include <gtest/gtest.h>

namespace {

// The tests give each item an id equal to its place in the vector, so the expected numbers can be
// read as either; keep the two in step when adding or moving rows.
SubtitleItem item(int id, double start, double end, const QString &text, std::optional<QString> speaker = {},
                  std::optional<QString> emotion = {})
{
    SubtitleItem i;
    i.id = id;
    i.startTime = start;
    i.endTime = end;
    i.text = text;
    i.speaker = std::move(speaker);
    i.emotion = std::move(emotion);
    return i;
}

CutSegment segment(int id, double start, double end)
{
    return CutSegment{id, start, end, end - start};
}

TEST(SubtitleSearchIndexTest, SearchesTextAndSpeakerAfterTrimmingAndLowerCasing)
{
    // Item 2 has the word only as its emotion, which is not searched, so no keyword containing
    // "storm" may return it.
    const std::vector<SubtitleItem> items = {
        item(0, 0, 1, QStringLiteral("the storm is near")), item(1, 1, 2, QStringLiteral("quiet"), QStringLiteral("STORM")),
        item(2, 2, 3, QStringLiteral("nothing"), std::nullopt, QStringLiteral("storm")),
        item(3, 3, 4, QStringLiteral("Storm\nfront"))};
    const SubtitleSearchIndex index(items);
    struct Case {
        const char *keyword;
        std::vector<int> expected;
    };
    // Spaces and tabs are trimmed from the keyword but a line feed is kept: "STORM\n" finds only
    // item 3, where a break follows the word. A keyword that is blank after trimming returns every
    // cue.
    for (const Case &c : {Case{"", {0, 1, 2, 3}}, Case{" \tStorm \t", {0, 1, 3}}, Case{"STORM\n", {3}},
                          Case{"zzz", {}}, Case{"  ", {0, 1, 2, 3}}}) {
        EXPECT_EQ(index.matches(QString::fromUtf8(c.keyword)), c.expected) << c.keyword;
    }
}

TEST(SubtitleSearchIndexTest, GroupsCuesUnderTheSegmentTheyStartIn)
{
    // Start times sit on the edges: a segment includes its start and excludes its end, so the cue
    // at 5 belongs to the second segment and the one at 10 to none. Item 5 starts at 3 but comes
    // last, so the cues are not in time order.
    const std::vector<SubtitleItem> items = {
        item(0, -1, 0.5, QStringLiteral("before the first segment")), item(1, 0, 4, QStringLiteral("spans the cut")),
        item(2, 5, 6, QStringLiteral("on the cut")), item(3, 7, 9, QStringLiteral("second")),
        item(4, 10, 11, QStringLiteral("at the end")), item(5, 3, 3.5, QStringLiteral("late in the list"))};
    const QList<CutSegment> segments = {segment(0, 0, 5), segment(1, 5, 10)};
    std::vector<int> all = {0, 1, 2, 3, 4, 5};

    // Segments in order use the binary search; shuffled ones the plain scan.
    for (bool shuffled : {false, true}) {
        SCOPED_TRACE(shuffled ? "scan" : "binary search");
        // Groups come back in the order the segments were given, which is why the two are swapped
        // again below before comparing.
        const QList<CutSegment> given = shuffled ? QList<CutSegment>{segments[1], segments[0]} : segments;
        const auto groups = SubtitleSearchIndex::group(items, all, given, false, -1);
        ASSERT_EQ(groups.size(), 2u);
        const auto &first = shuffled ? groups[1] : groups[0];
        const auto &second = shuffled ? groups[0] : groups[1];
        EXPECT_EQ(first.items, (std::vector<int>{1, 5}));
        EXPECT_EQ(second.items, (std::vector<int>{2, 3}));
        // Two cues in each group; items 0 and 4 start outside both segments and are left out of
        // the count.
        EXPECT_EQ(SubtitleSearchIndex::cueCount(groups), 4);
    }

    struct Case {
        const char *name;
        int active;
        std::vector<int> expected;
    };
    // With the single-segment flag set, overlap decides instead of the start: item 0 starts at -1
    // but runs to 0.5, so it now appears under the first segment.
    for (const Case &c : {Case{"first segment: overlapping cues", 0, {0, 1, 5}},
                          Case{"second segment", 1, {2, 3}}, Case{"no active segment", -1, {}},
                          Case{"past the end", 2, {}}}) {
        const auto groups = SubtitleSearchIndex::group(items, all, segments, true, c.active);
        // Nothing to show means no group at all, not a group with an empty list; the loop moves on
        // before groups[0] is read.
        if (c.expected.empty()) {
            EXPECT_TRUE(groups.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(groups.size(), 1u) << c.name;
        EXPECT_EQ(groups[0].segmentIndex, c.active) << c.name;
        EXPECT_EQ(groups[0].items, c.expected) << c.name;
    }
    EXPECT_TRUE(SubtitleSearchIndex::group(items, all, {}, false, 0).empty());
    EXPECT_TRUE(SubtitleSearchIndex::group(items, {}, segments, false, 0).empty());
}

} // namespace

TEST(SubtitleSearchIndexTest, FindsWordsEitherSideOfALineBreak)
{
    const std::vector<SubtitleItem> items = {item(0, 0, 1, QStringLiteral("the stew was\nready before dark")),
                                             item(1, 1, 2, QString::fromUtf8("今天天气\n很好")),
                                             item(2, 2, 3, QStringLiteral("was ready"))};
    const SubtitleSearchIndex index(items);
    // A space in the keyword matches a line break in the cue, but not the reverse: with a line
    // feed in the keyword, item 2 and its plain space drop out.
    EXPECT_EQ(index.matches(QStringLiteral("was ready")), (std::vector<int>{0, 2}));
    EXPECT_EQ(index.matches(QStringLiteral("was\nready")), (std::vector<int>{0}));
    // Between Chinese characters the break counts as nothing, so the phrase is found across it.
    // Between the Latin words it stands for a space, so "wasready" below finds nothing.
    EXPECT_EQ(index.matches(QString::fromUtf8("天气很好")), (std::vector<int>{1}));
    EXPECT_EQ(index.matches(QStringLiteral("wasready")), (std::vector<int>{}));
}
