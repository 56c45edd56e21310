#pragma once

#include "Foundation/CancellationToken.h"
#include "Models/Export/ExportDestinationPlan.h"
#include "Models/Export/ExportEvent.h"
#include "Models/Export/ExportProgressState.h"
#include "Models/Export/ExportReceipt.h"
#include "Models/Export/ExportRequest.h"
#include "Models/Export/ExportResult.h"
#include "Models/Export/OutputReplacement.h"
#include "Models/Export/OverwriteRequest.h"
#include "Models/Segment/CutSegment.h"
#include "Models/Segment/SegmentProperties.h"
#include "Services/Export/ExportReceiptBuilder.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class CutPointStore;
class CutService;
class UserPresetStore;
class VideoStore;

// The export store's runs: a batch, one segment, one segment's audio, the
// whole audio and the proxy, each through the cut service, its events turned
// into the export's state (progress, result, receipt, completion text, the
// overwrite question, errors) and, for the runs that mark, into the project.
// One run at a time counts: starting one makes every older run stale, and a
// stale run's last events and its end change nothing.
//
// Owned by the export store, on the interface thread. The state a run
// writes is kept here, each field with a change signal that fires only on a
// real change; the store hands it on to the views as its own.
class ExportRuns : public QObject
{
    Q_OBJECT

public:
    explicit ExportRuns(std::shared_ptr<CutService> cutService, QObject *parent = nullptr);
    ~ExportRuns() override;

    // Non-owning links to the stores a run reads and writes back to; a run
    // started without the video and cut-point stores does nothing.
    void attach(VideoStore *videoStore, CutPointStore *cutPointStore, UserPresetStore *presetStore);
    // Brings the application forward when a background proxy run ends (may be null).
    void setBringToFront(std::function<void()> bringToFront);
    bool hasBringToFront() const { return static_cast<bool>(m_bringToFront); }

    // --- What the runs report ---------------------------------------------
    // A run or a proxy generation is going.
    bool isExporting() const { return m_isExporting; }
    bool isProgressWindowHidden() const { return m_isProgressWindowHidden; }
    const ExportProgressState &progressState() const { return m_progressState; }
    const std::optional<ExportResult> &lastResult() const { return m_lastResult; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<OverwriteRequest> &overwriteCandidate() const { return m_overwriteCandidate; }
    const std::optional<QString> &completionMessage() const { return m_completionMessage; }
    const std::optional<ExportReceipt> &completionReceipt() const { return m_completionReceipt; }
    const std::optional<ExportReceipt> &failureReceipt() const { return m_failureReceipt; }

    // `overwrite` is false when the user starts the run and true when it is
    // repeated from the overwrite question.
    void startSegmentExport(const ExportRequestItem &item, const ExportDestinationPlan &plan, bool overwrite);
    void startSegmentAudioExport(const ExportRequestItem &item, const ExportDestinationPlan &plan, bool overwrite);
    // A batch replaces only the existing files `replace` allows: none when the
    // user starts it, those the overwrite question named when it is repeated.
    void startBatchExport(const ExportRequest &request, const ExportDestinationPlan &plan, OutputReplacement replace);
    void startWholeAudioExport(const ExportDestinationPlan &plan, bool overwrite);
    // Marks the open video as generating its proxy and starts the run; does
    // nothing without the video and cut-point stores.
    void startProxy();
    // Stops the running run, if any, makes it stale and ends the exporting
    // state. The outputs a batch had finished stay: their segments are marked
    // exported, and the error card lists them.
    void cancel();

    // --- What the user does with the reports ------------------------------
    // An export refused before any run started, shown on the error card.
    void showError(const QString &message);
    // Closes the error card, with what a stopped run had written.
    void dismissError();
    void dismissCompletion();
    void setProgressWindowHidden(bool hidden);
    // Answers the overwrite question: yes repeats the export with overwriting.
    void confirmOverwrite();
    void cancelOverwrite();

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
    // Right after any of the above.
    void stateChanged();

private:
    // What a run was started against: the source, the cut points and the
    // segments as they were, so that nothing the run writes back lands on
    // another video or on segments that have moved since.
    struct RunScope {
        quint64 generation = 0;
        CancellationToken token;
        QString sourcePath;
        QList<double> cutPoints;
        QList<CutSegment> cutSegments;
        QList<SegmentProperties> segments;
        QString segmentPrefix;
        QPointer<VideoStore> videoStore;
        QPointer<CutPointStore> cutPointStore;
    };
    using Operation = std::function<QCoro::Task<void>(RunScope)>;
    // Repeats the run that found existing files, allowed to replace those the
    // question named (`named`).
    using Repeat = std::function<void(const QStringList &named)>;

    // `outputs`: how many files the run is to write, as far as is known before it starts.
    void startExport(int outputs, Operation operation, Repeat repeatWithOverwrite);
    std::optional<RunScope> makeRunScope() const;
    // Both stores a run reads are attached (a run started without them does nothing).
    bool hasStores() const;
    QCoro::Task<void> runTask(Operation operation, RunScope scope, Repeat repeatWithOverwrite);
    // What a run does with its result, beyond keeping it as the last result.
    using ResultHandler = std::function<void(const ExportResult &, const RunScope &)>;
    // What a run of several outputs does as each of them ends.
    using OutcomeHandler = std::function<void(const ExportOutputOutcome &)>;
    // Reads a run's events into the store until the stream ends or the run is
    // stale: prepared settings written back where they still belong, progress,
    // the outputs' ends and the result.
    QCoro::Task<void> follow(QCoro::AsyncGenerator<ExportEvent> stream, RunScope scope, ResultHandler onResult,
                             OutcomeHandler onOutcome = {});
    QCoro::Task<void> runSegment(ExportRequestItem item, QString directory, QString rootDirectory, bool overwrite,
                                 RunScope scope);
    QCoro::Task<void> runSegmentAudio(ExportRequestItem item, QString directory, QString rootDirectory,
                                      bool overwrite, RunScope scope);
    QCoro::Task<void> runBatch(ExportRequest request, ExportDestinationPlan plan, OutputReplacement replace,
                               RunScope scope);
    QCoro::Task<void> runWholeAudio(ExportDestinationPlan plan, bool overwrite, RunScope scope);
    QCoro::Task<void> runProxy(RunScope scope);
    // A batch that failed, was stopped by quitting or was cancelled by the
    // user (`cancelled`) after some outputs were finished: they stay on disk,
    // so their segments are marked exported and the error card lists them
    // (after a cancel, with a message that says so rather than an error).
    void keepStoppedBatch(const ExportRequest &request, const QString &rootDirectory,
                          const QList<ExportOutputOutcome> &outcomes, const RunScope &scope, bool cancelled);
    // Marks the batch's segments whose outputs were written, as a finished
    // batch does: video and audio, or audio alone for an audio segment.
    void markBatchExported(const RunScope &scope, const std::function<bool(qint64 segmentId)> &written);
    // Whether a run's write-backs still land where it started: same store
    // generation, same video, same cut points.
    bool isCurrent(const RunScope &scope) const;
    bool canWriteBack(const RunScope &scope) const;
    ExportReceipt makeReceipt(const RunScope &scope, const ExportResult &result,
                              const QList<ExportReceiptBuilder::Entry> &entries, bool coversFullTimeline,
                              const QString &outputDirectory) const;
    ExportReceiptBuilder::Entry receiptEntry(const ExportRequestItem &item, const RunScope &scope) const;
    QString receiptLabel(const SegmentExportSettings &settings) const;
    static QString errorMessageText(const std::exception &error);
    static QString completionText(const char *key, qint64 count, double duration);

    void bringToFront();

    // --- Setters that signal only on change ---
    void setIsExporting(bool value);
    void setProgressState(const ExportProgressState &value);
    void setLastResult(const std::optional<ExportResult> &value);
    void setErrorMessage(const std::optional<QString> &value);
    void setOverwriteCandidate(const std::optional<OverwriteRequest> &value);
    void setCompletionMessage(const std::optional<QString> &value);
    void setCompletionReceipt(const std::optional<ExportReceipt> &value);
    void setFailureReceipt(const std::optional<ExportReceipt> &value);

    std::shared_ptr<CutService> m_cutService;
    QPointer<VideoStore> m_videoStore;
    QPointer<CutPointStore> m_cutPointStore;
    QPointer<UserPresetStore> m_presetStore;
    std::function<void()> m_bringToFront;

    bool m_isExporting = false;
    bool m_isProgressWindowHidden = false;
    ExportProgressState m_progressState;
    std::optional<ExportResult> m_lastResult;
    std::optional<QString> m_errorMessage;
    std::optional<OverwriteRequest> m_overwriteCandidate;
    std::optional<QString> m_completionMessage;
    std::optional<ExportReceipt> m_completionReceipt;
    std::optional<ExportReceipt> m_failureReceipt;

    // Bumped by every run started: the end of an older run touches nothing.
    quint64 m_runGeneration = 0;
    std::optional<CancellationToken> m_runToken;
    // What a cancel of the running batch keeps of it, while it runs.
    struct KeepOnCancel {
        quint64 generation = 0;
        std::function<void()> keep;
    };
    std::optional<KeepOnCancel> m_keepOnCancel;
};
