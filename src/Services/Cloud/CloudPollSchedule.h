#pragma once

#include "Models/Cloud/CloudTaskRecords.h"
#include "Models/SubtitleRecognitionStage.h"

#include <QString>

#include <optional>

// The timing and the shown progress of a cloud task's polling. Pure functions:
// the random factor of a wait is passed in, so callers choose the source and
// tests can pin it.
namespace CloudPollSchedule {

constexpr qint64 defaultDelayMs = 2000;
constexpr qint64 minSuggestedDelayMs = 1000;
constexpr qint64 maxSuggestedDelayMs = 30000;
constexpr qint64 shortestWaitMs = 500;
constexpr qint64 sliceMs = 1000;
constexpr qint64 alreadySubmittedWaitMs = 1000;
constexpr int networkNoteAfterFailures = 5;
constexpr qint64 staleAfterMs = 300'000;
constexpr double creepFactor = 0.05;
constexpr double smallestCreep = 0.0005;
constexpr int percentStepBetweenLines = 10;
constexpr double startProgress = 0.35;

// The one figure shown for a snapshot: its stage's band, with the server's
// progress placed inside it.
double displayProgress(const CloudTaskSnapshot &snapshot);
// How far the shown figure may creep between answers while in `stage`.
double interpolationCap(SubtitleRecognitionStage stage);
// The log text of a stage (the percent is shown only while recognising).
QString stageMessage(SubtitleRecognitionStage stage, qint64 percent);
// A suggested delay limited to 1 … 30 s.
qint64 clampPollDelay(qint64 ms);
// After `failures` consecutive failures: 2, 2, 4, 8, 15, then 30 s.
qint64 backoffMs(int failures);
// `ms` times a factor in 0.8 … 1.2 picked by `unit` (0 … 1), truncated, at least 500 ms.
qint64 jittered(qint64 ms, double unit);
// The whole percent of a fraction, halves away from zero (none counts as 0).
qint64 percentOf(std::optional<double> fraction);

} // namespace CloudPollSchedule
