#include "Services/Speech/PocketSphinxDecoder.h"

#include "Services/Speech/SpeechModelCatalog.h"
#include "Services/Speech/SpeechTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cmath>

namespace {

// Talk without a pause long enough to end an utterance.
const QString runOnSentence = QStringLiteral(
    "I like to read books in the morning and then I walk to the station where the trains leave for the city "
    "and after that I sit by the window and watch the fields and the rivers and the small towns go by");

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
    Decoded decode(const std::vector<qint16> &samples, double maxUtteranceSeconds) const
    {
        PocketSphinxDecoder decoder(*model, {.maxUtteranceSeconds = maxUtteranceSeconds});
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
        const Decoded decoded = decode(SpeechTestSupport::samples16k(clip->path), 20.0);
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
    const Decoded decoded = decode(SpeechTestSupport::samples16k(clip->path), 20.0);
    ASSERT_EQ(decoded.results.size(), 1u) << describe(decoded.results);
    EXPECT_GE(decoded.results.front().range.start, from - 0.3);
    EXPECT_LE(decoded.results.front().range.end, to + 0.3);
}

TEST_F(PocketSphinxDecoderTest, WordsAfterACutInContinuousTalkKeepTheirTimes)
{
    const auto clip = SpeechTestSupport::speakSentences(QDir(folder.path()), QStringLiteral("talk"), {runOnSentence});
    ASSERT_TRUE(clip);
    const std::vector<qint16> samples = SpeechTestSupport::samples16k(clip->path);
    const Decoded whole = decode(samples, 60.0);
    const Decoded cut = decode(samples, 4.0);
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

} // namespace
