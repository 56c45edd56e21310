/*
 * Pins down how the recognition log turns progress, remaining time, stages and step counts into
 * text, and when it shows the cloud section. The helpers are called directly without a fixture,
 * and values that cannot be shown are expected as an empty optional.
 */
#include "Models/Subtitle/RecognitionLogText.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Cloud.h"
#include "Localization/L10nKeys/SubtitleLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(RecognitionLogTextTest, PercentRemainingAndStages)
{
    struct PercentCase {
        double progress;
        std::optional<QString> expected;
    };
    // 0.125 is exact in binary, so 12.5 tests the rounding of a half upwards, while 12.4 goes
    // down. 1e300 is finite but far too large for an integer percentage, so it gives no text, like
    // NaN and infinity.
    const std::vector<PercentCase> percents = {
        {0.125, QStringLiteral("13%")},
        {0.124, QStringLiteral("12%")},
        {1.2, QStringLiteral("120%")}, // unclamped
        {0.0, QStringLiteral("0%")},
        {std::nan(""), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {1e300, std::nullopt},
    };
    for (const PercentCase &c : percents)
        EXPECT_EQ(RecognitionLogText::percentText(c.progress), c.expected) << c.progress;

    EXPECT_EQ(RecognitionLogText::remainingText(std::nullopt), std::nullopt);
    EXPECT_EQ(RecognitionLogText::remainingText(0), std::nullopt);
    // Anything above zero gets a text, even when it holds no whole second; the 999 milliseconds
    // are cut off, not rounded up to 0:00:01.
    EXPECT_EQ(RecognitionLogText::remainingText(999),
              L10n::text(L10nKeys::Cloud::etaRemaining, {QStringLiteral("0:00:00")}));
    // 3723 seconds are 3600 + 120 + 3, with minutes and seconds padded to two digits and the hour
    // left unpadded.
    EXPECT_EQ(RecognitionLogText::remainingText(3'723'000),
              L10n::text(L10nKeys::Cloud::etaRemaining, {QStringLiteral("1:02:03")}));

    EXPECT_EQ(RecognitionLogText::stageText(SubtitleRecognitionStage::recognizing),
              L10n::text(L10nKeys::SubtitleLog::cloudRecognizingShort));
    EXPECT_EQ(RecognitionLogText::stageText(SubtitleRecognitionStage::extractingAudio),
              L10n::text(L10nKeys::SubtitleLog::stageExtracting));
    EXPECT_EQ(RecognitionLogText::stepText(2, 6), QStringLiteral("[2/6]"));
}

TEST(RecognitionLogTextTest, CloudSectionStaysWhileTheRunGoesOn)
{
    SubtitleCloudState running;
    running.stage = SubtitleRecognitionStage::recognizing;
    SubtitleCloudState ended;
    ended.stage = SubtitleRecognitionStage::succeeded;
    EXPECT_FALSE(RecognitionLogText::showsCloudSection(std::nullopt, true));
    EXPECT_TRUE(RecognitionLogText::showsCloudSection(running, false));
    // An ended cloud stage alone hides the section, but the flag keeps it while the run goes on.
    // Without a cloud state the flag has no effect.
    EXPECT_TRUE(RecognitionLogText::showsCloudSection(ended, true));
    EXPECT_FALSE(RecognitionLogText::showsCloudSection(ended, false));
}

} // namespace
