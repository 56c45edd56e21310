/*
 * Checks how timed speech recognition results become a subtitle document. Small builders make runs
 * and results by hand, so no audio is decoded; the tests pass them to the mapper and compare the
 * cues, words, confidence, timing capability and source fields that come back. The layout test
 * first sends its results through the phrase splitter, so it covers the two stages together. The
 * last test also goes through encoding and decoding, to keep documents saved earlier readable. The
 * tests share no state and can run in any order.
 */
#include "Services/Speech/AppleSpeechSubtitleMapper.h"

#include "Services/Speech/SpeechPhraseSplitter.h"
#include "Services/Speech/SpeechTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace {

using Result = SpeechTranscriptionResult;
using TextRun = SpeechTranscriptionResult::Run;
using Range = SpeechTranscriptionResult::TimeRange;
namespace Mapper = AppleSpeechSubtitleMapper;

// Times are in seconds. Without a confidence argument the run carries none, which is different
// from a confidence of zero.
TextRun word(const char *text, double start, double end, std::optional<double> confidence = std::nullopt)
{
    return TextRun{QString::fromUtf8(text), Range{start, end}, confidence};
}

// A separator run has neither time nor confidence, so it adds to the cue's text but gives no word.
TextRun space()
{
    return TextRun{QStringLiteral(" "), std::nullopt, std::nullopt};
}

// The range given here is the cue's own span; it is not derived from the runs, so a test can make
// the two disagree.
Result result(double start, double end, std::vector<TextRun> runs)
{
    return Result{Range{start, end}, std::move(runs)};
}

TEST(AppleSpeechSubtitleMapperTest, NormalizeAndMilliseconds)
{
    EXPECT_EQ(Mapper::normalize(QStringLiteral("  hello \n\t  world  ")), QStringLiteral("hello world"));
    // The no-break space and the ideographic space collapse to a plain space just as ASCII
    // whitespace does.
    EXPECT_EQ(Mapper::normalize(QStringLiteral("a\u00A0b\u3000c")), QStringLiteral("a b c"));
    EXPECT_EQ(Mapper::normalize(QStringLiteral(" \n ")), QString());

    // Rounding is to the nearest millisecond: 1.2346 s is 1234.6 ms and gives 1235, and half a
    // millisecond goes up to 1. Negative and non-finite times become 0 instead of reaching a cast
    // to an integer.
    const struct {
        double seconds;
        qint64 ms;
    } cases[] = {
        {1.2341, 1234}, {1.2346, 1235}, {0.0005, 1}, {-0.1, 0},
        {std::numeric_limits<double>::infinity(), 0}, {std::nan(""), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Mapper::milliseconds(c.seconds), c.ms) << c.seconds;
}

// Three of the six results must vanish. The blank one has no text; "collapsed" runs from 1234.1 to
// 1234.4 ms, and both ends round to 1234; "endless" has an infinite end, which converts to 0 and
// so lies before its start. "tiny" survives because 1234.6 rounds to 1235, leaving one
// millisecond.
TEST(AppleSpeechSubtitleMapperTest, DropsResultsWithoutTextOrSpanAndKeepsIdsConsecutive)
{
    const std::vector<Result> results{
        result(0.5, 1.0, {TextRun{QStringLiteral("  first \n  cue "), std::nullopt, std::nullopt}}),
        result(1.0, 2.0, {TextRun{QStringLiteral("   "), std::nullopt, std::nullopt}}),
        result(1.2341, 1.2344, {word("collapsed", 1.2341, 1.2344)}),
        result(3.0, std::numeric_limits<double>::infinity(), {word("endless", 3.0, 3.5)}),
        result(-0.1, 0.3, {word("early", -0.1, 0.3)}),
        result(1.2341, 1.2346, {word("tiny", 1.2341, 1.2346)}),
    };
    const SubtitleDocument document = Mapper::makeDocument(results, QStringLiteral("/nowhere/v.mp4"), 10,
                                                                QStringLiteral("en-US"));
    // Must be fatal, because the loop below indexes three cues.
    ASSERT_EQ(document.cues.size(), 3u);
    // Identifiers count the cues kept, not the results read: "early" is the fifth result but
    // becomes c0002. Its start of -0.1 s is clamped to 0.
    const struct {
        const char *id;
        qint64 start;
        qint64 end;
        const char *text;
    } expected[] = {{"c0001", 500, 1000, "first cue"}, {"c0002", 0, 300, "early"}, {"c0003", 1234, 1235, "tiny"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(document.cues[i].id, QString::fromUtf8(expected[i].id));
        EXPECT_EQ(document.cues[i].startMs, expected[i].start);
        EXPECT_EQ(document.cues[i].endMs, expected[i].end);
        EXPECT_EQ(document.cues[i].text, QString::fromUtf8(expected[i].text));
    }
    // The first cue's run has no time range: no word list, so the timing is per cue.
    EXPECT_FALSE(document.cues[0].words.has_value());
    EXPECT_EQ(document.capabilities.timing, SubtitleCapabilities::Timing::cue);
}

TEST(AppleSpeechSubtitleMapperTest, WordsAndCharacterWeightedConfidence)
{
    // The runs cover the awkward cases at once: a timed blank, a word only 0.4 ms long, words
    // without confidence, and a last word that ends a second after the result does.
    const Result r = result(1.0, 3.0,
                            {word("hi", 1.0, 1.4, 0.9), space(), word("ther", 1.5, 2.0, 0.6),
                             TextRun{QStringLiteral("  "), Range{2.0, 2.2}, std::nullopt}, word("x", 2.5, 2.5004), space(),
                             word("late", 2.6, 4.0)});
    // The second argument is a zero-based index, so 41 gives the identifier c0042.
    const auto cue = Mapper::makeCue(r, 41);
    ASSERT_TRUE(cue.has_value());
    EXPECT_EQ(cue->id, QStringLiteral("c0042"));
    // "x" stays in the text although it is too short to get an entry in the word list.
    EXPECT_EQ(cue->text, QStringLiteral("hi ther x late"));
    ASSERT_TRUE(cue->confidence.has_value());
    // Each confidence is weighted by the length of its text: (1.8 + 2.4) / 6 = 0.7, where a plain
    // average would give 0.75. "x" and "late" have no confidence and are left out of the divisor
    // too.
    EXPECT_NEAR(*cue->confidence, (2 * 0.9 + 4 * 0.6) / 6, 1e-12);
    // A blank run and a run collapsing at millisecond precision give no word; words
    // are not clipped to the cue.
    const std::vector<SubtitleWord> words{{1000, 1400, QStringLiteral("hi")},
                                          {1500, 2000, QStringLiteral("ther")},
                                          {2600, 4000, QStringLiteral("late")}};
    EXPECT_EQ(cue->words, words);

    // With no confidence on any run the answer is absent, not zero.
    EXPECT_EQ(Mapper::makeConfidence(result(0, 1, {word("a", 0, 1)})), std::nullopt);
}

// Each word of `text` 0.3 s long, 0.1 s after the one before, starting at `start`.
Result spokenWords(const char *text, double start)
{
    std::vector<TextRun> runs;
    double at = start;
    // Splitting keeps empty parts, so the text must have single spaces between words or an empty
    // run would take up a time slot.
    for (const QString &w : QString::fromUtf8(text).split(QLatin1Char(' '))) {
        if (!runs.empty())
            runs.push_back(space());
        runs.push_back(TextRun{w, Range{at, at + 0.3}, 0.8});
        at += 0.4;
    }
    // After the loop, at is 0.1 s past the end of the last word. Four words from 1.0 start at 1.0,
    // 1.4, 1.8 and 2.2, at ends as 2.6, and the result ends at 2.5 with the last word.
    return result(start, at - 0.1, std::move(runs));
}

TEST(AppleSpeechSubtitleMapperTest, RecognisedCuesAreLaidOutInTwoBalancedLines)
{
    // Utterances as the decoder hands them (cut into phrases), then mapped to
    // cues: at most two lines of at most 42 columns, broken near the middle.
    const struct {
        const char *utterance;
        std::vector<const char *> cues; // lines joined by "|"
    } cases[] = {
        {"go forward ten meters", {"go forward ten meters"}},
        {"he hoped there would be stew for dinner turnips and carrots and bruised potatoes",
         {"he hoped there would be stew for dinner|turnips and carrots and bruised potatoes"}},
        {"nine of hearts three of spades queen of diamonds",
         {"nine of hearts three of|spades queen of diamonds"}},
        {"stuff it into you his belly counselled him after the meal was done and he wandered "
         "down the lane toward the river where the boats were tied up",
         // Words evenly spaced: cut where the two phrases last about as long.
         {"stuff it into you his belly counselled|him after the meal was done and",
          "he wandered down the lane toward the|river where the boats were tied up"}},
    };
    // The second utterance is 80 characters long, so it needs two lines, of 39 and 40. The last
    // has 28 words, too many for one cue; it is cut after the fourteenth, which gives two phrases
    // of about 5.5 s.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.utterance);
        const std::vector<Result> phrases = SpeechPhraseSplitter::split(spokenWords(c.utterance, 1.0));
        const SubtitleDocument document = Mapper::makeDocument(phrases, QStringLiteral("/nowhere/v.mp4"), 60,
                                                               QStringLiteral("en-US"));
        QStringList texts;
        for (const SubtitleCue &cue : document.cues) {
            // The replacement works in place, so it is done on a copy of the const cue's text.
            texts.append(QString(cue.text).replace(QLatin1Char('\n'), QLatin1Char('|')));
            const QStringList lines = cue.text.split(QLatin1Char('\n'));
            EXPECT_LE(lines.size(), 2);
            for (const QString &line : lines)
                EXPECT_LE(line.size(), 42) << line.toStdString();
        }
        QStringList expected;
        for (const char *cue : c.cues)
            expected.append(QString::fromUtf8(cue));
        // Comparing the joined text checks the number of cues as well as their breaks, and a
        // failure prints the whole layout.
        EXPECT_EQ(texts.join(QStringLiteral(" / ")).toStdString(), expected.join(QStringLiteral(" / ")).toStdString());
    }
}

TEST(AppleSpeechSubtitleMapperTest, DocumentFields)
{
    const SpeechTestSupport::EnglishTexts texts;
    QTemporaryDir folder;
    const QString video = folder.filePath(QStringLiteral("clip.mp4"));
    {
        // The inner scope closes the file before any document is made, so its five bytes are on
        // disk when the size is looked up.
        QFile file(video);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("12345");
    }
    // Only the first result has a confidence, which is enough for the document to report that it
    // carries confidence.
    const std::vector<Result> timed{result(0, 1, {word("one", 0, 1, 0.5)}), result(1, 2, {word("two", 1, 2)})};

    // Timing is per word only if there are cues and each has words; one untimed cue, or no cues,
    // makes it per cue. A duration of 12.3456 s rounds to 12346 ms, while 0 and -1 count as
    // unknown. The missing file gives no size, yet its path is kept.
    const struct {
        const char *name;
        std::vector<Result> results;
        QString path;
        double duration;
        SubtitleCapabilities::Timing timing;
        bool confidence;
        std::optional<qint64> durationMs;
        std::optional<qint64> size;
    } cases[] = {
        {"no results", {}, video, 12.3456, SubtitleCapabilities::Timing::cue, false, 12346, 5},
        {"every cue timed", timed, video, 0, SubtitleCapabilities::Timing::word, true, std::nullopt, 5},
        {"one cue untimed",
         {timed[0], result(2, 3, {TextRun{QStringLiteral("three"), std::nullopt, std::nullopt}})},
         folder.filePath(QStringLiteral("gone.mp4")),
         -1,
         SubtitleCapabilities::Timing::cue,
         true,
         std::nullopt,
         std::nullopt},
    };
    for (const auto &c : cases) {
        const SubtitleDocument d = Mapper::makeDocument(c.results, c.path, c.duration, QStringLiteral("en-US"));
        EXPECT_EQ(d.schema, QStringLiteral("kadrel.subtitle/1")) << c.name;
        EXPECT_EQ(d.capabilities.timing, c.timing) << c.name;
        EXPECT_EQ(d.capabilities.confidence, c.confidence) << c.name;
        EXPECT_FALSE(d.capabilities.speaker || d.capabilities.emotion || d.capabilities.gender || d.capabilities.volume)
            << c.name;
        EXPECT_EQ(d.video.path, c.path) << c.name;
        EXPECT_EQ(d.video.durationMs, c.durationMs) << c.name;
        EXPECT_EQ(d.video.sizeBytes, c.size) << c.name;
        // Size and modification time come together or not at all, as both depend on the file being
        // there.
        EXPECT_EQ(d.video.modifiedAt.has_value(), c.size.has_value()) << c.name;
        EXPECT_EQ(d.language, QStringLiteral("en-US")) << c.name;
        EXPECT_EQ(d.source.kind, SubtitleSource::Kind::recognizer) << c.name;
        EXPECT_EQ(d.source.recognizerId, QStringLiteral("apple-speech")) << c.name;
        // The engine that ran, not the name of another platform's.
        EXPECT_EQ(d.source.displayName, QStringLiteral("On-device (PocketSphinx)")) << c.name;
        EXPECT_FALSE(d.source.rawFileName || d.source.provider || d.source.responseSchema || d.source.parserVersion)
            << c.name;
        EXPECT_FALSE(d.recognition.has_value()) << c.name;
        EXPECT_FALSE(d.extensions.has_value()) << c.name;
    }
}

// Guards the stored format: the display name may change between runs, but the kind and recognizer
// identifier must not.
TEST(AppleSpeechSubtitleMapperTest, ADocumentAnEarlierRunSavedReadsAsBefore)
{
    // The source as on-device runs wrote it before they named their engine.
    const QByteArray saved = R"({"schema": "kadrel.subtitle/1",
        "video": {"path": "/videos/clip.mp4"},
        "language": "en-US",
        "source": {"kind": "recognizer", "recognizerId": "apple-speech", "displayName": "Apple Speech",
                   "createdAt": "2024-05-01T10:00:00Z"},
        "capabilities": {"timing": "word", "confidence": true},
        "cues": [{"id": "c0001", "startMs": 0, "endMs": 900, "text": "hello",
                  "words": [{"startMs": 0, "endMs": 900, "text": "hello"}]}]})";
    const SubtitleDocument document = SubtitleDocument::decode(saved);
    EXPECT_EQ(document.source.kind, SubtitleSource::Kind::recognizer);
    EXPECT_EQ(document.source.recognizerId, QStringLiteral("apple-speech"));
    // The name comes from the saved text and is not replaced by the one new documents get.
    EXPECT_EQ(document.source.displayName, QStringLiteral("Apple Speech"));
    // Saved again, the source is written as it was read.
    const SubtitleDocument again = SubtitleDocument::decode(document.encoded());
    // The source is compared as a whole, so a change to its creation time in the round trip would
    // show as well.
    EXPECT_EQ(again.source, document.source);
    EXPECT_EQ(again.cues, document.cues);

    // A new run keeps the kind and identifier that documents know it by.
    const SpeechTestSupport::EnglishTexts texts;
    const SubtitleDocument fresh
        = Mapper::makeDocument({result(0, 1, {word("hello", 0, 0.9)})}, QStringLiteral("/videos/clip.mp4"), 1,
                               QStringLiteral("en-US"));
    // Encoding and decoding first compares what a reader of the saved file would see, not just the
    // fields in memory.
    const SubtitleDocument freshRead = SubtitleDocument::decode(fresh.encoded());
    EXPECT_EQ(freshRead.source.kind, document.source.kind);
    EXPECT_EQ(freshRead.source.recognizerId, document.source.recognizerId);
    EXPECT_EQ(freshRead.source.displayName, QStringLiteral("On-device (PocketSphinx)"));
}

} // namespace

