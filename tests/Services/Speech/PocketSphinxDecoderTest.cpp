#include "Services/Speech/PocketSphinxDecoder.h"

#include "Services/Speech/SpeechModelCatalog.h"
#include "Services/Speech/SpeechTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <future>
#include <string>

namespace {

// Talk without a pause long enough to end an utterance.
const QString runOnSentence = QStringLiteral(
    "I like to read books in the morning and then I walk to the station where the trains leave for the city "
    "and after that I sit by the window and watch the fields and the rivers and the small towns go by");

// A minute of talk whose only pauses are a comma's (shorter than the half second
// that ends an utterance).
const QString minuteOfTalk = QStringLiteral(
    "I walked along the river in the morning, and the water was calm and bright, and the birds were singing in "
    "the trees, while a man on a bicycle rode past with a basket of bread, and a woman waved from her window, and "
    "the children ran to school with their bags, and the old bridge stood in the sun, and a boat moved slowly "
    "under it, carrying boxes of apples and pears, and the market was opening in the square, with tables of fish "
    "and cheese and flowers, and people were talking and laughing, and a dog was sleeping by the door of the "
    "bakery, and the clock on the church said eight, and the bus came around the corner, full of workers going "
    "to the city, and I bought a cup of coffee and sat on a bench, and watched the clouds moving over the hills, "
    "and thought about the long summer days, and the friends I had not seen for years, and the letters I wanted "
    "to write, and the books I wanted to read, and the places I wanted to visit, before the end of the year");

// Limits no utterance reaches: one result per utterance.
constexpr SpeechPhraseSplitter::Limits wholeUtterances{1e9, {1 << 30, 1 << 30}};

class PocketSphinxDecoderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        model = SpeechModelCatalog(SpeechModelCatalog::defaultRoots()).installedModel(QStringLiteral("en-US"));
        ASSERT_TRUE(model) << "the pocketsphinx-en-us package is needed (scripts/setup.sh installs it)";
    }

    struct Decoded {
        std::vector<SpeechTranscriptionResult> results;
        qint64 framesSearched = 0;
    };

    // Decodes the samples in chunks of a fifth of a second, as a transcription feeds them.
    Decoded decode(const std::vector<qint16> &samples, PocketSphinxDecoder::Options options) const
    {
        PocketSphinxDecoder decoder(*model, options);
        Decoded decoded;
        for (size_t at = 0; at < samples.size(); at += 3200)
            decoder.process(samples.data() + at, qsizetype(std::min<size_t>(3200, samples.size() - at)),
                            decoded.results);
        decoder.finish(decoded.results);
        decoded.framesSearched = decoder.framesSearched();
        return decoded;
    }

    static std::string describe(const std::vector<SpeechTranscriptionResult> &results)
    {
        std::string text;
        for (const auto &r : results)
            text += std::to_string(r.range.start) + "-" + std::to_string(r.range.end) + " " + r.text().toStdString()
                + "\n";
        return text;
    }

    QTemporaryDir folder;
    std::optional<SpeechModelCatalog::ModelFiles> model;
};

TEST_F(PocketSphinxDecoderTest, PausesAreNotSearched)
{
    // One sentence, then twenty seconds without speech.
    const struct {
        const char *name;
        const char *file;
        std::optional<double> noiseDbfs;
    } cases[] = {
        {"digital silence", "silence", std::nullopt},
        {"a noise floor at -50 dBFS", "noise", -50.0},
    };
    for (const auto &c : cases) {
        const auto clip = SpeechTestSupport::speakSentences(QDir(folder.path()), QString::fromUtf8(c.file),
                                                           {SpeechTestSupport::nineSentences.front()},
                                                           {.pause = 20.0, .noiseDbfs = c.noiseDbfs});
        ASSERT_TRUE(clip) << c.name;
        const Decoded decoded = decode(SpeechTestSupport::samples16k(clip->path), {.maxUtteranceSeconds = 20.0});
        // The sentence with the detector's lead and tail: about three seconds of the 23.
        const double speech = clip->sentences.front().second - clip->sentences.front().first;
        EXPECT_LE(decoded.framesSearched, qint64((speech + 1.0) * 100)) << c.name;
        EXPECT_GT(decoded.framesSearched, qint64(speech * 50)) << c.name;
        EXPECT_EQ(decoded.results.size(), 1u) << c.name << "\n" << describe(decoded.results);
    }
}

TEST_F(PocketSphinxDecoderTest, TheCapCutsOnlyContinuousTalkCountingFromItsStart)
{
    // Ten seconds of silence before about fifteen seconds of talk: under a 20-second cap
    // the talk stays whole, however long the silence before it.
    const auto clip = SpeechTestSupport::speakSentences(QDir(folder.path()), QStringLiteral("late"), {runOnSentence},
                                                       {.leadSilence = 10.0, .pause = 1.0});
    ASSERT_TRUE(clip);
    const auto [from, to] = clip->sentences.front();
    ASSERT_GT(to - from, 12.0);
    ASSERT_LT(to - from, 19.0);
    const Decoded decoded
        = decode(SpeechTestSupport::samples16k(clip->path), {.maxUtteranceSeconds = 20.0, .phraseLimits = wholeUtterances});
    ASSERT_EQ(decoded.results.size(), 1u) << describe(decoded.results);
    EXPECT_GE(decoded.results.front().range.start, from - 0.3);
    EXPECT_LE(decoded.results.front().range.end, to + 0.3);
}

TEST_F(PocketSphinxDecoderTest, WordsAfterACutInContinuousTalkKeepTheirTimes)
{
    const auto clip = SpeechTestSupport::speakSentences(QDir(folder.path()), QStringLiteral("talk"), {runOnSentence});
    ASSERT_TRUE(clip);
    const std::vector<qint16> samples = SpeechTestSupport::samples16k(clip->path);
    const Decoded whole = decode(samples, {.maxUtteranceSeconds = 60.0, .phraseLimits = wholeUtterances});
    const Decoded cut = decode(samples, {.maxUtteranceSeconds = 4.0, .phraseLimits = wholeUtterances});
    ASSERT_EQ(whole.results.size(), 1u) << describe(whole.results);
    ASSERT_GE(cut.results.size(), 3u) << describe(cut.results);

    double previousEnd = 0;
    for (const auto &result : cut.results) {
        EXPECT_LE(result.range.end - result.range.start, 4.0 + 0.2) << describe(cut.results);
        EXPECT_GE(result.range.start, previousEnd) << describe(cut.results);
        previousEnd = result.range.end;
    }
    // The words the two decodings share (away from the cuts, where they agree) sit at
    // the same times: a cut does not move the clock.
    int shared = 0, sameTime = 0;
    for (const auto &result : cut.results) {
        for (const auto &run : result.runs) {
            if (!run.timeRange)
                continue;
            std::optional<double> nearest;
            for (const auto &w : whole.results.front().runs) {
                if (w.timeRange && w.text == run.text
                    && (!nearest || std::abs(w.timeRange->start - run.timeRange->start) < std::abs(*nearest)))
                    nearest = w.timeRange->start - run.timeRange->start;
            }
            if (!nearest || std::abs(*nearest) > 0.5)
                continue;
            ++shared;
            if (std::abs(*nearest) <= 0.03)
                ++sameTime;
        }
    }
    ASSERT_GE(shared, 15) << describe(cut.results) << describe(whole.results);
    EXPECT_GE(sameTime, shared * 9 / 10) << describe(cut.results) << describe(whole.results);
}

TEST_F(PocketSphinxDecoderTest, ContinuousTalkComesInPhrasesWithNoWordLostAtTheCuts)
{
    const auto clip = SpeechTestSupport::speakSentences(QDir(folder.path()), QStringLiteral("minute"), {minuteOfTalk},
                                                       {.pause = 0.5});
    ASSERT_TRUE(clip);
    ASSERT_GE(clip->seconds, 60.0);
    const std::vector<qint16> samples = SpeechTestSupport::samples16k(clip->path);
    // The same audio decoded in one piece, for reference, on a thread of its own.
    auto inOnePiece = std::async(std::launch::async, [&] { return decode(samples, {.maxUtteranceSeconds = 1000.0}); });
    const Decoded decoded = decode(samples, {});
    const Decoded reference = inOnePiece.get();

    // Each result reads as one subtitle: at most 7 seconds and two lines of 42 characters.
    EXPECT_GE(decoded.results.size(), 10u) << describe(decoded.results);
    for (const auto &result : decoded.results) {
        EXPECT_LE(result.range.end - result.range.start, 7.0) << describe(decoded.results);
        EXPECT_LE(result.text().simplified().size(), 84) << describe(decoded.results);
    }

    // Where a decoder that ends an utterance after 20 s of speech and starts the next
    // one there cuts this talk (its voice detector hears the speech two tenths of a
    // second into each). Around those places the words must be those of the
    // decoding in one piece: none lost, none cut in two. The model names the same
    // stretch of audio differently after a different start, so the words are
    // compared by where they lie, not by what they say.
    struct Placed {
        std::string text;
        double start, end;
    };
    const auto wordsNear = [](const Decoded &d, double from, double to) {
        std::vector<Placed> words;
        for (const auto &result : d.results)
            for (const auto &run : result.runs)
                if (run.timeRange && run.timeRange->end > from && run.timeRange->start < to)
                    words.push_back({run.text.toStdString(), run.timeRange->start, run.timeRange->end});
        return words;
    };
    const auto describeWords = [](const std::vector<Placed> &words) {
        std::string text;
        for (const Placed &w : words)
            text += w.text + "@" + std::to_string(w.start) + "-" + std::to_string(w.end) + " ";
        return text;
    };
    // Each word of `words` in order at the place of one of `in` (within 0.15 s).
    const auto allPlaced = [](const std::vector<Placed> &words, const std::vector<Placed> &in) {
        size_t next = 0;
        for (const Placed &w : words) {
            while (next < in.size()
                   && !(std::abs(in[next].start - w.start) <= 0.15 && std::abs(in[next].end - w.end) <= 0.15))
                ++next;
            if (next == in.size())
                return false;
            ++next;
        }
        return true;
    };
    for (const double cut : {20.2, 40.4}) {
        const auto heard = wordsNear(decoded, cut - 0.5, cut + 0.5);
        const auto expected = wordsNear(reference, cut - 0.5, cut + 0.5);
        ASSERT_FALSE(expected.empty()) << cut;
        const std::string both = "at " + std::to_string(cut) + " s\n  decoded:  " + describeWords(heard)
            + "\n  in one piece: " + describeWords(expected);
        EXPECT_TRUE(allPlaced(expected, wordsNear(decoded, cut - 1.0, cut + 1.0))) << both;
        EXPECT_TRUE(allPlaced(heard, wordsNear(reference, cut - 1.0, cut + 1.0))) << both;
    }
}

} // namespace
