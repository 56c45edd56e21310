#pragma once

#include "Models/CloudPreflightContext.h"
#include "Models/PendingRecognitionCancel.h"
#include "Models/RecognitionCancelReport.h"
#include "Models/RecognitionSession.h"
#include "Models/RecognitionTaskRecord.h"
#include "Models/SubtitleCloudState.h"
#include "Models/SubtitleDocument.h"
#include "Models/SubtitleLogEntry.h"
#include "Models/SubtitleRecognizeResult.h"

#include <QList>
#include <QString>

#include <optional>

class ConfigStore;
class CutPointPlayback;

// What the recognition flow (SubtitleRecognitionController) is handed by the
// store that owns it: the links and the state it reads, and the setters it
// reports through. The subtitle store is the one host.
class SubtitleRecognitionHost
{
public:
    // --- What the flow reads ---
    // Null when the store is not attached or the other store has gone.
    virtual ConfigStore *configStore() const = 0;
    virtual CutPointPlayback *playback() const = 0;
    // The open video; empty with none.
    virtual QString openVideoPath() const = 0;
    virtual bool isRecognizing() const = 0;
    virtual bool isLogDialogVisible() const = 0;
    virtual const std::optional<RecognitionSession> &session() const = 0;
    virtual const std::optional<CloudPreflightContext> &pendingCloudPreflight() const = 0;
    virtual const std::optional<RecognitionTaskRecord> &resumableTask() const = 0;
    virtual const std::optional<PendingRecognitionCancel> &pendingCancel() const = 0;

    // --- What it reports (each setter signals only on a change) ---
    virtual void setRecognizing(bool recognizing) = 0;
    virtual void setLogDialogVisible(bool visible) = 0;
    virtual void setRecognizeResult(std::optional<SubtitleRecognizeResult> result) = 0;
    virtual void setLogs(QList<SubtitleLogEntry> logs) = 0;
    virtual void appendLog(const SubtitleLogEntry &entry) = 0;
    virtual void setCloudState(std::optional<SubtitleCloudState> state) = 0;
    virtual void setSession(std::optional<RecognitionSession> session) = 0;
    virtual void setPendingCloudPreflight(std::optional<CloudPreflightContext> context) = 0;
    virtual void setResumableTask(std::optional<RecognitionTaskRecord> record) = 0;
    virtual void setPendingCancel(std::optional<PendingRecognitionCancel> pending) = 0;
    virtual void setCancelReport(std::optional<RecognitionCancelReport> report) = 0;

    // --- The document a run saved ---
    virtual void setDocument(std::optional<SubtitleDocument> document) = 0;
    virtual void setFileExists(bool exists) = 0;
    virtual void setLoadError(std::optional<QString> error) = 0;
    virtual void setParseIssue(std::optional<QString> issue) = 0;
    virtual void clearPointsOfInterestAfterReplace() = 0;
    virtual void updateCurrentSubtitle() = 0;
    // Adopts a document fetched after its run was cancelled.
    virtual void applyImportedDocument(const SubtitleDocument &document) = 0;
    // A run ended while its log was hidden: the application comes to the front.
    virtual void requestRaiseApplication() = 0;

protected:
    ~SubtitleRecognitionHost() = default;
};
