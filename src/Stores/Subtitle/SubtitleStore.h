#pragma once

#include "Models/Cloud/CloudPreflightContext.h"
#include "Models/Subtitle/PendingRecognitionCancel.h"
#include "Models/Subtitle/QuitGuardedWork.h"
#include "Models/Subtitle/RecognitionCancelReport.h"
#include "Models/Subtitle/RecognitionSession.h"
#include "Models/Subtitle/RecognitionTaskRecord.h"
#include "Models/Subtitle/SubtitleCloudState.h"
#include "Models/Subtitle/SubtitleCopyMode.h"
#include "Models/Subtitle/SubtitleCueTimeline.h"
#include "Models/Subtitle/SubtitleDocument.h"
#include "Models/Subtitle/SubtitleItem.h"
#include "Models/Subtitle/SubtitleLogEntry.h"
#include "Models/Subtitle/SubtitleRecognizeResult.h"
#include "Models/Subtitle/SubtitleSearchIndex.h"
#include "Models/Subtitle/SubtitleSettings.h"
#include "Models/Video/WaveformRegion.h"
#include "Services/Subtitle/SubtitleExportFormat.h"
#include "Services/Subtitle/SubtitleImportPreparation.h"
#include "Stores/RecognitionActivity.h"
#include "Stores/Segment/PointsOfInterestHolder.h"
#include "Stores/Subtitle/CurrentSubtitleSource.h"
#include "Stores/Subtitle/RecognitionCancelGate.h"
#include "Stores/Subtitle/SubtitleRecognitionController.h"
#include "Stores/PendingEdits.h"
#include "Stores/UnsavedEdits.h"
#include "Stores/WeakLink.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BatchActivity;
class CloudAccountStore;
class ConfigStore;
class CutPointPlayback;
class CutPointStore;
class QThreadPool;
class ManualRecognitionWorkflow;
class SubtitleDocumentRepository;
class SubtitleRecognitionRunner;

// Everything the interface knows about the subtitles of the open video: the
// document beside it, why loading failed, the cue under the playhead, the
// points of interest (saved with the project), the overlay style (kept in the
// configuration), a prepared import awaiting review, and the presentation
// flags of the export sheet and the manual recognition sheet.
//
// The display list, the lookup table of the current cue and the search index
// are made once per document and shared by every reader.
//
// File work runs on a single background thread and resumes on the interface
// thread. Every load, commit and adopted result is tied to the video it was
// started for: it is dropped when the open video's path or the store's video
// generation (raised by every reset) no longer match.
//
// Recognition of the open video runs through this store: start (with a cost
// preview for the metered cloud service), the run's events, the cancel
// protocol and the resumption of a task still running at its provider. That
// flow and its state live in SubtitleRecognitionController; the store hands
// its state and signals on to the views.
//
// Interface thread only. Change signals fire only on a real change, except
// pendingImportChanged, which fires on every write.
class SubtitleStore : public CurrentSubtitleSource,
                      public PointsOfInterestHolder,
                      public RecognitionCancelGate,
                      public RecognitionQuitGuard,
                      public RecognitionActivity,
                      public UnsavedEdits
{
    Q_OBJECT

public:
    // Puts plain text on the system clipboard; supplied by the interface layer.
    using ClipboardWriter = std::function<void(const QString &text)>;

    explicit SubtitleStore(std::shared_ptr<SubtitleDocumentRepository> repository, QObject *parent = nullptr);
    ~SubtitleStore() override;

    // The one worker thread that reads and writes the subtitle files, in order.
    // Tests hold it busy so that a result arrives after the open video changed.
    QThreadPool *workerPool() const { return m_pool.get(); }

    // Non-owning; each may be null and may go away first.
    void attach(CutPointPlayback *player, CutPointStore *cutPointStore, ConfigStore *configStore);
    // The links attach() made; null when not attached or gone.
    CutPointPlayback *playback() const;
    ConfigStore *configStore() const;
    void setClipboardWriter(ClipboardWriter writer) { m_clipboard = std::move(writer); }
    // The recognition service and the stores a start reads; non-owning, each
    // may be null (no runner: a start reports that recognition is unavailable).
    // A newly attached account store is refreshed at once with the cloud key
    // of the configuration (attach that first), and again when the key kept
    // in the credential store arrives: the readiness check and the cost
    // preview see the price list and the account without Settings opened.
    void attachRecognition(SubtitleRecognitionRunner *runner, CloudAccountStore *cloudAccount, BatchActivity *batch);
    // The batch run, made after this store (non-owning; may be null).
    void attachBatch(BatchActivity *batch);
    // Kept for the life of the process; may be null.
    void attachManualWorkflow(ManualRecognitionWorkflow *workflow) { m_manualWorkflow = workflow; }

    // --- Document ----------------------------------------------------------
    bool subtitleFileExists() const { return m_fileExists; }
    const std::optional<SubtitleDocument> &subtitleDocument() const { return m_document; }
    const std::optional<QString> &subtitleLoadError() const { return m_loadError; }
    const std::optional<QString> &subtitleParseIssue() const { return m_parseIssue; }
    // Raised on every change of the document; views key their caches on it.
    quint64 documentRevision() const { return m_documentRevision; }
    // The open video's path; empty without one.
    QString openVideoPath() const;
    // Raised by every reset (change of video).
    quint64 videoGeneration() const { return m_videoGeneration; }

    // Looks for the open video's document and loads it; true when a file was
    // found. A saved recognition task record is left alone: it belongs to
    // the resumption of a paid run.
    QCoro::Task<bool> checkSubtitleFile();
    // (Re)loads the open video's document. A failure keeps the shown
    // document and sets the load error.
    QCoro::Task<void> loadSubtitles();
    // Clears the per-video state when the open video changes.
    void resetState();
    // A document recognised elsewhere (a batch run) for `videoPath`: adopted
    // only when that is the open video; in-range marks are kept.
    void applyExternalResultIfCurrentVideo(const QString &videoPath, const SubtitleDocument &document);
    // A document a recognition made for `videoPath` but could not write
    // (`reason`): shown when that video is open (and whenever it is opened
    // again), and kept pending until a retry or the quit writes it, a newer
    // document replaces it, or the user gives it up.
    void keepUnsavedDocument(const QString &videoPath, const SubtitleDocument &document, const QString &reason);

    // --- Documents not on disk (UnsavedEdits) --------------------------------------
    QList<Item> unsavedEdits() const override;
    void retryUnsaved() override;
    bool saveAllNow() override;
    void discardUnsaved() override;
    QList<Content> unsavedContents() const override;
    QMetaObject::Connection observeUnsaved(QObject *context, std::function<void()> onChange) override;

    // --- Display list and current cue ------------------------------------------
    const std::vector<SubtitleItem> &displayList() const { return m_items; }
    const SubtitleSearchIndex &searchIndex() const { return m_searchIndex; }
    std::vector<WaveformRegion> voiceRegions() const { return SubtitleItem::voiceRegions(m_items); }
    // The first cue (in list order) under the playhead; -1 when none.
    int currentSubtitleIndex() const;
    QString currentSubtitle() const override { return m_currentSubtitle; }
    int lastHighlightedIndex() const { return m_lastHighlightedIndex; }
    void updateCurrentSubtitle();
    // Seeks exactly to `seconds`, then sets the list's follow gate.
    void goToSubtitleTime(double seconds, bool skip);
    bool subtitleSkip() const { return m_subtitleSkip; }
    void setSubtitleSkip(bool skip);

    // --- Overlay style (kept in the configuration) -----------------------------
    SubtitleSettings overlayStyle() const;
    void setSubtitleVisible(bool visible);
    void setSubtitleFontSize(qint64 points);
    void setSubtitleX(double percent);
    void setSubtitleY(double percent);
    void setSubtitleOpacity(double percent);
    void setSubtitleColor(const QString &name);
    void setOnlySegmentSubtitle(bool only);

    // --- Points of interest ------------------------------------------------------
    QList<qint64> subtitlePointsOfInterest() const override { return m_pointsOfInterest; }
    void setSubtitlePointsOfInterest(const QList<qint64> &indices) override;
    bool isPointOfInterest(int cueIndex) const { return m_pointsOfInterest.contains(qint64(cueIndex)); }
    void toggleSubtitlePointOfInterest(int cueIndex);
    void removeSubtitlePointOfInterest(int position);
    void goToSubtitlePointOfInterest(int position);

    // --- Import, export, copy ------------------------------------------------------
    // Reads and validates `filePath` against the open video; throws on failure.
    QCoro::Task<SubtitleImportPreparation> prepareImport(QString filePath);
    // Saves the preparation as the open video's document and adopts it; the
    // number of cues. Throws when no video is open, the preparation was made
    // for another video, its report has errors, or the save fails. A save that
    // ends after the open video changed is not adopted.
    QCoro::Task<int> commitImport(SubtitleImportPreparation preparation);
    // Adopts a document already saved for the open video; clears the marks
    // and the parse issue.
    void applyImportedDocument(const SubtitleDocument &document);
    void showDocument(const SubtitleDocument &document);
    // Whether an import would replace what the open video has: cues, points
    // of interest, or a stored document that could not be shown. Every import
    // (a file, a manual result) asks first then.
    bool importReplacesSubtitles() const;
    // Why the last recognition's result could not be read; none clears it.
    void setParseIssue(std::optional<QString> issue);
    // Writes the loaded document; throws KadrelError::subtitleFileNotFound
    // without one, or the writer's error.
    void exportSubtitles(SubtitleExportFormat format, const QString &path) const;
    // The subtitles as one text; none without a document.
    std::optional<QString> copySubtitles(SubtitleCopyMode mode) const;
    // copySubtitles put on the clipboard through the writer; false (nothing
    // copied) without a document or without a writer.
    bool copySubtitlesToClipboard(SubtitleCopyMode mode) const;

    const std::optional<SubtitleImportPreparation> &pendingImport() const { return m_pendingImport; }
    void setPendingImport(std::optional<SubtitleImportPreparation> preparation);
    bool isExportSheetPresented() const { return m_exportSheetPresented; }
    void setExportSheetPresented(bool presented);
    bool isManualRecognitionPresented() const { return m_manualPresented; }
    void setManualRecognitionPresented(bool presented);

    // --- Recognition: state and log window ---------------------------------------
    // A run of this store is in progress.
    bool isRecognizing() const override { return m_recognition->isRecognizing(); }
    bool isLogDialogVisible() const override { return m_recognition->isLogDialogVisible(); }
    // Outcome of the last run or start attempt; none while a run goes on.
    const std::optional<SubtitleRecognizeResult> &recognizeResult() const { return m_recognition->recognizeResult(); }
    // Log of the current or last run, oldest first.
    const QList<SubtitleLogEntry> &subtitleLogs() const { return m_recognition->logs(); }
    const std::optional<SubtitleCloudState> &cloudState() const { return m_recognition->cloudState(); }
    const std::optional<RecognitionSession> &session() const { return m_recognition->session(); }
    // Hides the log sheet; the run goes on.
    void hideLogDialog();
    // Shows the log sheet again while a run goes on; otherwise nothing.
    void revealLogDialog() override;
    // Ends the log: forgets the run (its late events are ignored) and clears
    // the log, result, cloud progress and any pending cancel.
    void closeLogDialog();
    // The log sheet was dismissed: hides it while a run goes on, else closes the log.
    void handleLogSheetDismissed();
    std::optional<std::pair<int, int>> lastLogStep() const override;
    QMetaObject::Connection observe(QObject *context, std::function<void()> onChange) override;

    // --- Recognition: start, cost preview, resumption ---------------------------
    // Starts a recognition of the open video with the configured back end; the
    // cloud back end first stores a cost preview. A start while a billed run
    // goes on asks first (pendingCancel), never stops that run silently.
    void recognizeSubtitles();
    const std::optional<CloudPreflightContext> &pendingCloudPreflight() const
    {
        return m_recognition->pendingCloudPreflight();
    }
    // Starts the cloud run of the pending preview (giving the privacy consent).
    void confirmCloudPreflight();
    void cancelCloudPreflight();
    // True while this store recognises or a batch runs; the recognition
    // settings are locked meanwhile.
    bool isRecognitionBusy() const;
    // True when the configuration was changed.
    bool setRecognitionBackend(RecognitionBackend backend);
    // The saved record of a task still running at its provider, for the open video.
    const std::optional<RecognitionTaskRecord> &resumableTask() const { return m_recognition->resumableTask(); }
    QCoro::Task<void> refreshResumableTask();
    // Continues the saved task instead of starting a new one.
    void resumeTask();

    // --- Recognition: cancel protocol --------------------------------------------
    // Waiting for the user's confirmation; none otherwise.
    const std::optional<PendingRecognitionCancel> &pendingCancel() const { return m_recognition->pendingCancel(); }
    // True: done (or nothing ran) and `followUp` has run. False: a billed cloud
    // task or a Doubao task must be confirmed first; `followUp` is kept,
    // replacing one kept before, until confirmPendingCancel().
    bool requestCancel(RecognitionCancelPlanner::Trigger trigger, std::function<void()> followUp = {});
    void confirmPendingCancel();
    // Drops the pending cancel and its follow-up; the run goes on.
    void dismissPendingCancel() override;
    bool requestCancelForVideoSwitch(std::function<void()> followUp) override;
    // The outcome of the last cancel, shown until dismissed.
    const std::optional<RecognitionCancelReport> &cancelReport() const { return m_recognition->cancelReport(); }
    void dismissCancelReport();
    std::optional<RecognitionBackend> sessionBackend() const override;
    // Stops the run for quitting: no confirmation, no report.
    void beginCancelForQuit() override;

Q_SIGNALS:
    void subtitleFileExistsChanged();
    void subtitleDocumentChanged();
    void subtitleLoadErrorChanged();
    void subtitleParseIssueChanged();
    void lastHighlightedIndexChanged();
    void subtitleSkipChanged();
    void subtitlePointsOfInterestChanged();
    void overlayStyleChanged();
    void pendingImportChanged();
    void exportSheetPresentedChanged();
    void manualRecognitionPresentedChanged();
    void recognizingChanged();
    void logDialogVisibleChanged();
    void recognizeResultChanged();
    void subtitleLogsChanged();
    void cloudStateChanged();
    void sessionChanged();
    void pendingCloudPreflightChanged();
    void resumableTaskChanged();
    void pendingCancelChanged();
    void cancelReportChanged();
    // Any of isRecognizing, isLogDialogVisible and the log changed.
    void recognitionActivityChanged();
    // A run that ended while its log was hidden asks to bring the application to the front.
    void raiseApplicationRequested();
    // A load started for one video ended after another was opened and was dropped.
    void staleResultDropped();
    void unsavedEditsChanged();

private:
    void setDocument(std::optional<SubtitleDocument> document);
    void setFileExists(bool exists);
    void setLoadError(std::optional<QString> error);
    void setCurrent(const QString &text, int index);
    void setPoints(QList<qint64> points);
    void sanitizePointsOfInterest();
    void clearPointsOfInterestAfterReplace();
    void schedulePointsSave();
    void applySubtitleSetting(const std::function<void(SubtitleSettings &)> &change);
    bool isStillFor(const QString &videoPath, quint64 generation) const;
    // The unsaved document `revision` of `videoPath` was written (`failure`
    // none) or not; one replaced since changes nothing.
    void finishUnsavedWrite(const QString &videoPath, quint64 revision, const std::optional<QString> &failure);
    QCoro::Task<void> writeUnsaved(QString videoPath, SubtitleDocument document, quint64 revision);

    std::shared_ptr<SubtitleDocumentRepository> m_repository;
    // One thread: the repository's operations run one at a time anyway.
    std::unique_ptr<QThreadPool> m_pool;
    WeakLink<CutPointPlayback> m_player;
    QPointer<CutPointStore> m_cutPoints;
    QPointer<ConfigStore> m_config;
    ClipboardWriter m_clipboard;
    ManualRecognitionWorkflow *m_manualWorkflow = nullptr;
    std::unique_ptr<SubtitleRecognitionController> m_recognition;

    bool m_fileExists = false;
    std::optional<SubtitleDocument> m_document;
    std::optional<QString> m_loadError;
    std::optional<QString> m_parseIssue;
    QString m_currentSubtitle;
    int m_lastHighlightedIndex = -1;
    bool m_subtitleSkip = true;
    QList<qint64> m_pointsOfInterest;
    std::optional<SubtitleImportPreparation> m_pendingImport;
    bool m_exportSheetPresented = false;
    bool m_manualPresented = false;

    std::vector<SubtitleItem> m_items;
    SubtitleCueTimeline m_timeline;
    SubtitleSearchIndex m_searchIndex;
    quint64 m_documentRevision = 0;
    quint64 m_videoGeneration = 0;

    // Documents made but not written, by video path, in the order they failed.
    PendingEdits<SubtitleDocument> m_unsaved;
};
