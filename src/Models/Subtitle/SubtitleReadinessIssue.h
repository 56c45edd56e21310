#pragma once

#include <QString>

#include <optional>

// One reason the chosen recognition back end cannot run now, its message
// already in the interface language, and the fix to offer.
struct SubtitleReadinessIssue {
    enum class Code {
        batchRunning,
        missingAPIConfig,
        missingStorageConfig,
        speechPermissionDenied,
        missingCloudAK,
        missingCloudConfig,
        cloudAccountBanned,
        cloudMaintenance,
    };
    enum class Recovery {
        openSettings,       // the application's recognition settings
        openSystemSettings, // the system's speech-recognition privacy settings
    };

    Code code = Code::batchRunning;
    QString message;
    std::optional<Recovery> recovery;

    friend bool operator==(const SubtitleReadinessIssue &, const SubtitleReadinessIssue &) = default;
};
