/*
 * Maps a cloud task's stage and reported progress to the figure shown, its creep limit and its log
 * line, and works out how long to wait between polls. The functions keep no state, so they can be
 * called in any order. displayProgress and interpolationCap use the same upper bounds for
 * prechecking, recognizing, finalizing and canceling; change them together, or creeping could pass
 * the stage's band.
 */
#include "Services/Cloud/CloudPollSchedule.h"

#include "Localization/L10nKeys/SubtitleLog.h"
#include "Localization/L10nRuntime.h"

#include <algorithm>
#include <cmath>

namespace CloudPollSchedule {

double displayProgress(const CloudTaskSnapshot &snapshot)
{
    using S = SubtitleRecognitionStage;
    const double p = std::clamp(snapshot.progress.value_or(0.0), 0.0, 1.0);
    switch (snapshot.recognitionStage()) {
    case S::extractingAudio:
    case S::uploading:
    case S::queued: return 0.36;
    case S::submitting: return 0.38;
    // Progress 0.10 shows as 0.30 and 0.50 as 0.355, just under the 0.36 of a queued task.
    case S::prechecking: return std::min(std::max(p, 0.30), 0.355);
    case S::recognizing: return std::min(std::max(p, 0.40), 0.895);
    case S::finalizing: return std::min(std::max(p, 0.90), 0.975);
    // No lower bound here, since canceling can begin at low progress.
    case S::canceling: return std::min(p, 0.975);
    case S::succeeded: return 1.0;
    case S::failed:
    case S::canceled:
    case S::expired: return p;
    }
    return p;
}

double interpolationCap(SubtitleRecognitionStage stage)
{
    using S = SubtitleRecognitionStage;
    switch (stage) {
    case S::submitting: return 0.395;
    case S::queued: return 0.375;
    case S::prechecking: return 0.355;
    case S::recognizing: return 0.895;
    case S::finalizing:
    case S::canceling: return 0.975;
    default: return 0.395;
    }
}

QString stageMessage(SubtitleRecognitionStage stage, qint64 percent)
{
    namespace Log = L10nKeys::SubtitleLog;
    using S = SubtitleRecognitionStage;
    switch (stage) {
    case S::queued: return L10nRuntime::text(Log::cloudQueued);
    case S::prechecking: return L10nRuntime::text(Log::cloudPrechecking);
    case S::recognizing: return L10nRuntime::text(Log::cloudRecognizing, {percent});
    case S::finalizing: return L10nRuntime::text(Log::cloudFinalizing);
    case S::canceling: return L10nRuntime::text(Log::cloudCanceling);
    default: return L10nRuntime::text(Log::cloudProcessing);
    }
}

qint64 clampPollDelay(qint64 ms) { return std::clamp(ms, minSuggestedDelayMs, maxSuggestedDelayMs); }

qint64 backoffMs(int failures)
{
    switch (failures) {
    case 0:
    case 1: return 2000;
    case 2: return 4000;
    case 3: return 8000;
    case 4: return 15000;
    default: return 30000;
    }
}

qint64 jittered(qint64 ms, double unit)
{
    // For 2000 ms, unit 0 gives 1600, 0.5 gives 2000 and 1 gives 2400.
    const double factor = 0.8 + 0.4 * std::clamp(unit, 0.0, 1.0);
    const double value = std::trunc(double(ms) * factor);
    return std::max<qint64>(qint64(value), shortestWaitMs);
}

qint64 percentOf(std::optional<double> fraction)
{
    const double value = fraction.value_or(0.0) * 100.0;
    if (!std::isfinite(value))
        return 0;
    // Bounding first keeps the conversion to qint64 in range; 0.125 becomes 12.5 and then 13.
    return qint64(std::round(std::clamp(value, -1e12, 1e12)));
}

} // namespace CloudPollSchedule
