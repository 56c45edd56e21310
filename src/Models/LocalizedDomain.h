#pragma once

#include "Models/AppearanceMode.h"
#include "Models/EncoderPreset.h"
#include "Models/ExportType.h"
#include "Models/RecognitionBackend.h"
#include "Models/StorageKind.h"

#include <QString>

#include <optional>
#include <utility>

// The display texts of domain values, in the active language (interface thread).
//
// The local value kinds below stand in for model enumerations that do not
// exist yet; they list the same cases in the same order. When the model type
// arrives, replace the local enumeration with an alias to it, as done for
// AppearanceMode, and the tables keep working.
namespace LocalizedDomain {

using ExportType = ::ExportType;
using EncoderPreset = ::EncoderPreset;
using AppearanceMode = ::AppearanceMode;
enum class ManualRecognitionStep { exportAudio, fillResult, importResult };
enum class CancelBillingTier { free, half, full };
using RecognitionBackend = ::RecognitionBackend;
enum class RecognitionCancelOutcome { final, cancelling, alreadySucceeded, alreadyFailed, alreadyExpired, unknown };

struct RecognitionCancelResult {
    RecognitionCancelOutcome outcome = RecognitionCancelOutcome::unknown;
    qint64 chargedPoints = 0;
    qint64 refundedPoints = 0;
};

// The display name of an object-storage service; any thread (read from the runtime snapshot).
QString storageKindName(StorageKind kind);
// Default name of the speed preset at `index` (0 … 4), else the numbered fallback.
QString speedPresetDefaultName(int index);
// Title and name of a batch operation id ("generate-proxy", "recognize-subtitle");
// `fallback` unchanged for no id or another one.
QString batchOperationTitle(const std::optional<QString> &id, const QString &fallback);
QString batchOperationName(const std::optional<QString> &id, const QString &fallback);
QString appearanceMode(AppearanceMode mode);
QString exportType(ExportType type);
QString encoderPreset(EncoderPreset preset);
QString manualRecognitionStep(ManualRecognitionStep step);
// What cancelling a cloud recognition costs at this tier with these frozen points.
QString cloudCancelSummary(CancelBillingTier tier, std::optional<qint64> frozenPoints);
QString recognitionCancelResultText(RecognitionBackend backend, const RecognitionCancelResult &result);
QString recognitionResumeDetail(RecognitionBackend backend);
QString recognitionQuitBody(RecognitionBackend backend);

// Points (charged, refunded) of cancelling at `tier`: nothing when free, half
// (rounded up) when half, everything when full.
std::pair<qint64, qint64> cancelEstimate(CancelBillingTier tier, std::optional<qint64> frozenPoints);

} // namespace LocalizedDomain
