#pragma once

#include "Models/RecognitionBackend.h"
#include "Models/Subtitle/SubtitleReadinessIssue.h"

#include <QList>
#include <QString>

#include <variant>

class BatchActivity;
class CloudAccountState;
class ConfigStore;

// Says, before a recognition starts, whether the back end chosen in the
// settings can run now, and if not why and what the user can do. Reads the
// stores as they are; keeps nothing. Interface thread.
namespace SubtitleRecognitionGate {

// The speech permission as the on-device back end reports it.
enum class SpeechPermission { notDetermined, denied, restricted, authorized, other };

// The permission as the system reports it now.
SpeechPermission currentSpeechPermission();

struct Ready {
    RecognitionBackend backend;
    friend bool operator==(const Ready &, const Ready &) = default;
};
struct Blocked {
    QList<SubtitleReadinessIssue> issues; // never empty; a running batch first
    friend bool operator==(const Blocked &, const Blocked &) = default;
};
using Outcome = std::variant<Ready, Blocked>;

// `batch` and `cloudAccount` may be null (no batch store, no account store).
Outcome evaluate(const ConfigStore &config, const BatchActivity *batch, const CloudAccountState *cloudAccount,
                 SpeechPermission permission);
// The chosen back end's own issues, without the batch check.
QList<SubtitleReadinessIssue> backendIssues(const ConfigStore &config, const CloudAccountState *cloudAccount,
                                            SpeechPermission permission);
// Points a failed cloud run to the other back ends and what they lack.
QString backendAvailabilitySummary(const ConfigStore &config, SpeechPermission permission);

} // namespace SubtitleRecognitionGate
