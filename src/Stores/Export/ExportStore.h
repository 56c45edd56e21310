#pragma once

#include "Foundation/CancellationToken.h"
#include "Models/Export/ExportDestinationOptions.h"
#include "Models/Export/ExportDestinationPlan.h"
#include "Models/Export/ExportDestinationPreview.h"
#include "Models/Export/ExportPreflightIssue.h"
#include "Models/Export/ExportPreflightRequest.h"
#include "Models/Export/ExportProgressState.h"
#include "Models/Export/ExportReceipt.h"
#include "Models/Export/ExportRequest.h"
#include "Models/Export/ExportResult.h"
#include "Models/Export/ExportSpecDescriptor.h"
#include "Models/Export/ExportSpecNamingContext.h"
#include "Models/Export/OverwriteRequest.h"
#include "Models/Segment/CutSegment.h"
#include "Models/Segment/SegmentProperties.h"
#include "Services/Export/ExportReceiptBuilder.h"
#include "Stores/Export/ExportRuns.h"
#include "Stores/Export/ProxyGenerationRequester.h"
#include "Stores/ProxyTaskProgress.h"
#include "Stores/Segment/SegmentExportRequester.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class ConfigStore;
class CutPointStore;
class CutService;
class ExportPreferences;
class UserPresetStore;
class VideoStore;

// The export workflow: turns a user's request (one segment, one segment's
// audio, the whole audio, every segment that is not discarded) into a pending
// request for the options sheet, checks it, plans the output folders, runs it
// through the cut service and reports progress, the overwrite question, errors
// and the receipt. It also makes the proxy of the open video.
//
// Lives on the interface thread for the life of the process. Every observable
// field has a getter and a change signal that fires only on a real change.
// Operations that find the workflow busy (a run or a preparation going, a
// request already pending, nothing pending) return without effect or message.
// A user's cancel never becomes an error.
class ExportStore : public QObject,
                    public SegmentExportRequester,
                    public ProxyGenerationRequester,
                    public ProxyTaskProgress
{
    Q_OBJECT

public:
    explicit ExportStore(std::shared_ptr<CutService> cutService, QObject *parent = nullptr);
    ~ExportStore() override;

    // Non-owning links to the other stores; called once by the composition
    // root before any view exists. An operation that needs a store that is gone
    // does nothing.
    void attach(VideoStore *videoStore, CutPointStore *cutPointStore, ConfigStore *configStore,
                UserPresetStore *presetStore);
    // Brings the application forward and asks for attention when a background
    // proxy run ends (the interface layer supplies it; may be null).
    void setBringToFront(std::function<void()> bringToFront);
    bool hasBringToFront() const { return m_runs->hasBringToFront(); }

    // --- Observable state ---------------------------------------------------
    // What the runs report (kept by ExportRuns, signalled here as well).
    // A run or a proxy generation is going.
    bool isExporting() const override { return m_runs->isExporting(); }
    bool isProgressWindowHidden() const override { return m_runs->isProgressWindowHidden(); }
    const ExportProgressState &progressState() const { return m_runs->progressState(); }
    const std::optional<ExportResult> &lastResult() const { return m_runs->lastResult(); }
    // Localised text of the error shown; from files and ffmpeg, so plain text.
    const std::optional<QString> &errorMessage() const { return m_runs->errorMessage(); }
    const std::optional<OverwriteRequest> &overwriteCandidate() const { return m_runs->overwriteCandidate(); }
    const std::optional<QString> &completionMessage() const { return m_runs->completionMessage(); }
    const std::optional<ExportReceipt> &completionReceipt() const { return m_runs->completionReceipt(); }
    // Beside the error of a run of several outputs that stopped part-way: the
    // outputs it had finished (they stay on disk) and those it did not write.
    const std::optional<ExportReceipt> &failureReceipt() const { return m_runs->failureReceipt(); }
    // Non-empty exactly while the options sheet is shown.
    const std::optional<ExportRequest> &pendingRequest() const { return m_pendingRequest; }
    // Non-empty exactly while the preflight sheet is shown.
    const std::optional<ExportPreflightRequest> &pendingPreflight() const { return m_pendingPreflight; }
    bool isRecheckingPreflight() const { return m_isRecheckingPreflight; }
    // An analysis or the planning before a run is going (the options sheet's
    // continue button waits on it).
    bool isPreparingExport() const { return m_isPreparingExport; }
    // The destination choices, shared by every export of the session.
    ExportPreferences *preferences() const { return m_preferences; }

    // --- Entry points -------------------------------------------------------
    bool isBatchExportAvailable() const override;
    void beginBatchExport() override;
    void beginSegmentExport(int segmentIndex) override;
    void beginSegmentAudioExport(int segmentIndex) override;
    void beginWholeAudioExport() override;
    // Closes both sheets (cancel or dismissal of the options sheet).
    void cancelPendingExport();
    // Closes only the preflight sheet; the options sheet stays with its request.
    void cancelPreflight();

    // --- Preflight flow -----------------------------------------------------
    // The options sheet's continue: analyses the pending request, then starts
    // it at once or opens the preflight sheet.
    void beginPreflight(const ExportDestinationOptions &options);
    // The preflight sheet's continue: re-checks the request as it stands now.
    void confirmPreflight();
    // The preflight sheet changed a segment's export settings.
    void notePreflightSettingsChanged(qint64 segmentId);

    // --- Progress control ---------------------------------------------------
    void hideProgressWindow();
    void showProgressWindow() override;
    // Stops whatever runs and clears the workflow's state.
    void cancelExport();
    // Closes the error card, with what a stopped run had written.
    void dismissError();
    void dismissCompletion();
    // Answers the overwrite question: yes repeats the export with overwriting.
    void confirmOverwrite();
    void cancelOverwrite();
    // Makes the low-bit-rate proxy of the open video.
    void generateProxy() override;

    // --- Destination preview ------------------------------------------------
    // The folder of the open video; the home folder without one.
    QString defaultBaseDirectory() const;
    // The open video's file name without extension; empty without one.
    QString videoBaseName() const;
    // The folders a request's outputs go to under the given options. Probes
    // the source's audio only when the request has audio; never fails.
    QCoro::Task<ExportDestinationPreview> makeDestinationPreview(ExportRequest request,
                                                                 ExportDestinationOptions options);

    // --- Narrow views for the header and the background-task indicator -----
    bool isGeneratingProxy() const override;
    double overallPercent() const override { return m_runs->progressState().overallPercent; }
    // Runs `onChange` in `context` whenever any state above may have changed.
    QMetaObject::Connection observe(QObject *context, std::function<void()> onChange) override;

Q_SIGNALS:
    void isExportingChanged();
    void isProgressWindowHiddenChanged();
    void progressStateChanged();
    void lastResultChanged();
    void errorMessageChanged();
    void overwriteCandidateChanged();
    void completionMessageChanged();
    void completionReceiptChanged();
    void failureReceiptChanged();
    void pendingRequestChanged();
    void pendingPreflightChanged();
    void isRecheckingPreflightChanged();
    void isPreparingExportChanged();
    // Any of the above, or the batch availability, the proxy flag or the
    // progress may have changed (for observe()).
    void stateChanged();

private:
    // --- Requests ---
    QList<std::pair<CutSegment, SegmentProperties>> segmentPairs() const;
    ExportRequestItem makeRequestItem(const CutSegment &segment, const SegmentProperties &properties) const;
    // The open video's frame rate; 0 while not known.
    double sourceFrameRate() const;
    // The batch of the segments not discarded; those too short to hold a
    // frame go to its skippedItems instead of its items.
    ExportRequest makeBatchRequest() const;
    // Says so and answers true when `segment` is too short to hold a frame.
    bool refuseShorterThanFrame(const CutSegment &segment);
    static ExportSpecDescriptor specDescriptor(const SegmentExportSettings &settings);
    bool isLostPreset(const SegmentExportSettings &settings) const;
    QString defaultSegmentName(qint64 segmentId) const;
    // The common opening of the begin operations; false when the caller stops.
    bool openBegin(bool needsCutPoints, bool isBatch);
    ExportRequest refreshedRequest(const ExportRequest &request) const;

    // --- Flow ---
    QCoro::Task<void> runPreflight(ExportRequest request, ExportDestinationOptions options);
    QCoro::Task<void> runRecheck(ExportRequest refreshed, QUuid preflightId);
    QCoro::Task<QList<ExportPreflightIssue>> makePreflightIssues(ExportRequest request);
    void startPreparedExport(const ExportRequest &request, const ExportDestinationOptions &options);
    QCoro::Task<void> runPlanning(ExportRequest request, ExportDestinationOptions options, quint64 preparation);
    QCoro::Task<ExportSpecNamingContext> specNamingContext(ExportRequest request);

    // --- Setters that signal only on change ---
    void setPendingRequest(const std::optional<ExportRequest> &value);
    void setPendingPreflight(const std::optional<ExportPreflightRequest> &value);
    void setIsRecheckingPreflight(bool value);
    void setIsPreparingExport(bool value);

    std::shared_ptr<CutService> m_cutService;
    // Bumped by every preparation started and by cancelExport(): a planning
    // that was cancelled never starts its run.
    quint64 m_preparation = 0;
    // The open video's audio extension, probed once per video: the options
    // sheet recomputes its preview on every change of an option.
    QString m_audioExtensionPath;
    QString m_audioExtension;
    QPointer<VideoStore> m_videoStore;
    QPointer<CutPointStore> m_cutPointStore;
    QPointer<ConfigStore> m_configStore;
    QPointer<UserPresetStore> m_presetStore;
    ExportPreferences *m_preferences = nullptr;

    std::optional<ExportRequest> m_pendingRequest;
    std::optional<ExportPreflightRequest> m_pendingPreflight;
    bool m_isRecheckingPreflight = false;
    bool m_isPreparingExport = false;

    // The runs, with the state they report.
    std::unique_ptr<ExportRuns> m_runs;
};
