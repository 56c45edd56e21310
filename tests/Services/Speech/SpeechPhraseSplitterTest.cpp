/*
 * Checks how a transcription result is cut into phrases short enough for a subtitle. The helper
 * builds timed word runs with chosen pauses, the splitter cuts them under limits on seconds,
 * columns and lines, and the phrases are compared with the expected texts. They are then matched
 * against the original runs, to show that cutting changes neither runs nor times.
 */
#include "Services/Speech/SpeechPhraseSplitter.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using Result = SpeechTranscriptionResult;

struct Spoken {
    const char *text;
    // Seconds of silence before the word; ignored for the first word, which starts at 0.
    double pauseBefore = 0.05;
    double seconds = 0.35;
};

// The words one after another from the start, each after its pause, as the
// decoder hands them: word runs with times and confidences, single spaces between.
Result spoken(const std::vector<Spoken> &words)
{
    Result result;
    double at = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) {
            at += words[i].pauseBefore;
            result.runs.push_back({QStringLiteral(" "), std::nullopt, std::nullopt});
        }
        // The confidence rises by 0.01 a word, so two word runs are never equal and a phrase can
        // be found again by its first run.
        result.runs.push_back({QString::fromUtf8(words[i].text), Result::TimeRange{at, at + words[i].seconds},
                               0.5 + 0.01 * double(i)});
        at += words[i].seconds;
    }
    result.range = {0, at};
    return result;
}

TEST(SpeechPhraseSplitterTest, CutsBetweenWordsWithinTheLimits)
{
    // Two lines of ten columns.
    const SpeechPhraseSplitter::Limits narrow{7.0, {10, 2}};
    Result untimed = spoken({{"one"}, {"two"}, {"three"}, {"four"}, {"five"}, {"six"}, {"seven"}});
    // Runs alternate between word and space, so index 2 is "two". One word without a time is
    // enough to keep the whole result uncut.
    untimed.runs[2].timeRange.reset();

    // In the case of ten one-second words the whole lasts 10 x 1 + 9 x 0.2 = 11.8 s, over the 7 s
    // limit; cut in the middle, each half lasts 5 x 1 + 4 x 0.2 = 5.8 s.
    const struct {
        const char *name;
        Result result;
        SpeechPhraseSplitter::Limits limits;
        QStringList phrases;
    } cases[] = {
        {"fits: whole", spoken({{"the"}, {"cat"}, {"sat"}}), {}, {"the cat sat"}},
        {"too long for two lines: at the longest pause",
         spoken({{"one"}, {"two"}, {"three"}, {"four", 0.1}, {"five", 0.3}, {"six"}, {"seven"}}), narrow,
         {"one two three four", "five six seven"}},
        {"too long: at most 7 s, evenly",
         spoken({{"a", 0, 1}, {"b", 0.2, 1}, {"c", 0.2, 1}, {"d", 0.2, 1}, {"e", 0.2, 1}, {"f", 0.2, 1},
                 {"g", 0.2, 1}, {"h", 0.2, 1}, {"i", 0.2, 1}, {"j", 0.2, 1}}),
         {},
         {"a b c d e", "f g h i j"}},
        // The longest pause would leave "well" on screen for 0.35 s, and the next longest "four".
        {"no phrase under a second where there is a choice",
         spoken({{"well"}, {"one", 0.6}, {"two"}, {"three"}, {"four", 0.2}}), narrow, {"well one", "two three four"}},
        {"a word over the limits stands alone", spoken({{"extraordinary"}, {"is"}}), {7.0, {5, 2}},
         {"extraordinary", "is"}},
        {"text outside timed words: whole", untimed, narrow, {"one two three four five six seven"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Result> phrases = SpeechPhraseSplitter::split(c.result, c.limits);
        QStringList texts;
        for (const Result &p : phrases)
            texts.append(p.text());
        EXPECT_EQ(texts.join(u'|').toStdString(), c.phrases.join(u'|').toStdString());
        // An uncut result has to come back equal in full, its range included.
        if (c.phrases.size() == 1) {
            EXPECT_EQ(phrases, std::vector<Result>{c.result});
            continue;
        }
        // Each phrase is a stretch of the runs as they were, spanning its words.
        auto run = c.result.runs.begin();
        for (const Result &p : phrases) {
            ASSERT_FALSE(p.runs.empty());
            // The search only moves forward, so phrases out of order would not be found.
            while (run != c.result.runs.end() && *run != p.runs.front())
                ++run;
            // Keeps std::equal below from reading past the end of the original runs.
            ASSERT_LE(p.runs.size(), size_t(c.result.runs.end() - run));
            EXPECT_TRUE(std::equal(p.runs.begin(), p.runs.end(), run));
            EXPECT_EQ(p.range, (Result::TimeRange{p.runs.front().timeRange->start, p.runs.back().timeRange->end}));
            // A single word cannot be cut further and may exceed the limits, as "extraordinary"
            // does with its 13 letters on lines of 5 columns.
            if (p.runs.size() > 1) {
                EXPECT_LE(p.range.end - p.range.start, c.limits.maxSeconds);
                EXPECT_TRUE(SubtitleLineBreaker::fits(p.text(), c.limits.lines)) << p.text().toStdString();
            }
        }
    }
}

} // namespace
