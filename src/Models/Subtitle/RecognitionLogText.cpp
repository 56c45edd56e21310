/*
 * Formats the pieces of a recognition log line and decides whether the cloud section is visible.
 * Each function works from its arguments alone, apart from the active language and the local time
 * zone. Functions that may have nothing to show return an empty optional, so the caller can leave
 * that piece out.
 */
#include "Models/Subtitle/RecognitionLogText.h"

#include "Foundation/FormatUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Cloud.h"
#include "Localization/L10nKeys/SubtitleLog.h"

#include <cmath>
#include <limits>

namespace RecognitionLogText {

QString stageText(SubtitleRecognitionStage stage)
{
    namespace K = L10nKeys::SubtitleLog;
    // There is no default label, so a compiler that checks enum switches can point out a stage
    // added without a text. A value outside the list ends in the empty string below.
    switch (stage) {
    case SubtitleRecognitionStage::extractingAudio: return L10n::text(K::stageExtracting);
    case SubtitleRecognitionStage::uploading: return L10n::text(K::cloudUploading);
    case SubtitleRecognitionStage::submitting: return L10n::text(K::cloudSubmitting);
    case SubtitleRecognitionStage::queued: return L10n::text(K::cloudQueued);
    case SubtitleRecognitionStage::prechecking: return L10n::text(K::cloudPrechecking);
    case SubtitleRecognitionStage::recognizing: return L10n::text(K::cloudRecognizingShort);
    case SubtitleRecognitionStage::finalizing: return L10n::text(K::cloudFinalizing);
    case SubtitleRecognitionStage::canceling: return L10n::text(K::cloudCanceling);
    case SubtitleRecognitionStage::succeeded: return L10n::text(K::stageSucceeded);
    case SubtitleRecognitionStage::failed: return L10n::text(K::stageFailed);
    case SubtitleRecognitionStage::canceled: return L10n::text(K::stageCanceled);
    case SubtitleRecognitionStage::expired: return L10n::text(K::stageExpired);
    }
    return {};
}

std::optional<QString> percentText(double progress)
{
    if (!std::isfinite(progress))
        return std::nullopt;
    // For example 0.125 gives 12.5 and so "13%", and 1.5 gives "150%".
    const double percent = std::round(progress * 100.0); // halves away from zero
    // Converting a double that does not fit qint64 is undefined behaviour. Half the maximum leaves
    // a wide margin, since the maximum itself rounds up to 2^63 as a double, which no longer fits.
    if (std::fabs(percent) > double(std::numeric_limits<qint64>::max() / 2))
        return std::nullopt;
    return QString::number(qint64(percent)) + QLatin1Char('%');
}

std::optional<QString> remainingText(std::optional<qint64> estimatedRemainingMs)
{
    if (!estimatedRemainingMs || *estimatedRemainingMs < 1)
        return std::nullopt;
    // The formatter is given seconds with their fraction: 1500 ms is passed as 1.5.
    return L10n::text(L10nKeys::Cloud::etaRemaining, {FormatUtils::duration(double(*estimatedRemainingMs) / 1000.0)});
}

bool showsCloudSection(const std::optional<SubtitleCloudState> &cloudState, bool isRecognizing)
{
    // A finished cloud stage stays visible while the run is still going; without a cloud state
    // there is nothing to show.
    return cloudState && (!isTerminal(cloudState->stage) || isRecognizing);
}

QString timeText(const QDateTime &timestamp)
{
    return QLatin1Char('[') + timestamp.toLocalTime().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(']');
}

QString statusMark(SubtitleLogStatus status)
{
    switch (status) {
    case SubtitleLogStatus::running: return QStringLiteral("⟳");
    case SubtitleLogStatus::done: return QStringLiteral("✓");
    case SubtitleLogStatus::error: return QStringLiteral("✗");
    }
    return {};
}

QString stepText(int step, int totalSteps)
{
    // Step 2 of 5 gives "[2/5]"; the numbers are not checked against each other.
    return QStringLiteral("[%1/%2]").arg(step).arg(totalSteps);
}

} // namespace RecognitionLogText
