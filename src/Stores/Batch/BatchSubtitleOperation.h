#pragma once

#include "Models/Cloud/CloudAccount.h"
#include "Models/Cloud/CloudPricing.h"
#include "Models/RecognitionBackend.h"
#include "Models/SubtitleCancelBillingTier.h"
#include "Stores/Batch/BatchOperation.h"

#include <QHash>
#include <QPointer>

#include <memory>

class CloudAccountStore;
class ConfigStore;
class SubtitleService;
class SubtitleStore;
class VideoService;

// Recognises the subtitles of each selected video with the back end
// configured when the batch starts; the subtitle service does the work and
// writes each document. Videos that already have subtitles are skipped, and so
// are videos longer than the back end accepts (before anything is extracted or
// uploaded for them). A cloud batch asks first: its estimated cost and, once,
// the privacy consent.
// A document made for the video open in the main window is handed to the
// subtitle store at once. Interface thread only.
class BatchSubtitleOperation final : public BatchOperation
{
public:
    static inline const QString operationID = QStringLiteral("recognize-subtitle");

    BatchSubtitleOperation(SubtitleService *subtitleService, ConfigStore *configStore,
                           CloudAccountStore *cloudAccountStore, std::shared_ptr<VideoService> videoService,
                           SubtitleStore *subtitleStore);

    QString id() const override { return operationID; }
    QString title() const override { return QStringLiteral("字幕识别"); }
    // Names the run's back end.
    QString subtitle() const override;
    QString systemImage() const override { return QStringLiteral("waveform.and.mic"); }
    QString indicatorName() const override { return QStringLiteral("字幕"); }

    QCoro::Task<std::optional<QString>> readinessError() override;
    QCoro::Task<std::optional<BatchStartConfirmation>> startConfirmation(QList<BatchFileItem> files) override;
    QCoro::Task<void> acknowledgeStartConfirmation() override;
    void beginBatch() override;
    std::optional<BatchCancelContext> cancelContext() const override;
    std::optional<QString> indicatorProgressText(double fraction) const override;
    QCoro::Task<std::optional<QString>> skipReason(BatchFileItem item) override;
    QCoro::Task<void> execute(BatchFileItem item, Progress progress, CancellationToken token) override;

    // The estimate over probed lengths in seconds (none: the probe failed),
    // with the price list and account as they are; the second value counts the
    // files over the length limit. Those are skipped by the run, so they are
    // left out of the estimate; a file without a readable length stays in the
    // file count and is counted as unknown. No files: no estimate.
    struct Estimate {
        std::optional<BatchStartEstimate> estimate;
        int overLimit = 0;
    };
    static Estimate estimate(const QList<std::optional<double>> &durationsSeconds,
                             const std::optional<CloudPricing> &pricing, const std::optional<CloudAccount> &account);

    // The longest video `backend` accepts, in milliseconds; none: no limit known.
    std::optional<qint64> lengthLimitMs(RecognitionBackend backend) const;

private:
    // The probed length of a video in seconds, none when the probe failed;
    // each video is probed once per start.
    QCoro::Task<std::optional<double>> probedSeconds(QString filePath);
    RecognitionBackend configuredBackend() const;
    RecognitionBackend runBackendOrConfigured() const;
    void resetFileState();

    SubtitleService *m_subtitleService;
    QPointer<ConfigStore> m_configStore;
    QPointer<CloudAccountStore> m_cloudAccountStore;
    std::shared_ptr<VideoService> m_videoService;
    QPointer<SubtitleStore> m_subtitleStore;

    std::optional<QString> m_currentStepText;
    SubtitleCancelBillingTier m_currentCloudTier = SubtitleCancelBillingTier::free;
    qint64 m_currentCloudFrozenPoints = 0;
    std::optional<RecognitionBackend> m_runBackend;
    std::optional<RecognitionBackend> m_currentBackend;
    // Lengths probed for the start confirmation, reused by the skip pass that follows.
    QHash<QString, std::optional<double>> m_probedSeconds;
};
