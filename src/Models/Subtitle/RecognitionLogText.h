#pragma once

#include "Models/Subtitle/SubtitleCloudState.h"
#include "Models/Subtitle/SubtitleLogStatus.h"
#include "Models/SubtitleRecognitionStage.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The texts and rules of the recognition log, in the active language
// (interface thread).
namespace RecognitionLogText {

QString stageText(SubtitleRecognitionStage stage);
// n% with n = progress × 100 rounded half away from zero, from the unclamped
// value; none for a value that is not finite or does not fit.
std::optional<QString> percentText(double progress);
// The remaining-time text; none when absent or below 1 ms.
std::optional<QString> remainingText(std::optional<qint64> estimatedRemainingMs);
// The cloud section shows while the stage is not an outcome, or the run goes on.
bool showsCloudSection(const std::optional<SubtitleCloudState> &cloudState, bool isRecognizing);
// "[HH:mm:ss]" in local time.
QString timeText(const QDateTime &timestamp);
QString statusMark(SubtitleLogStatus status);
// "[step/total]".
QString stepText(int step, int totalSteps);

} // namespace RecognitionLogText
