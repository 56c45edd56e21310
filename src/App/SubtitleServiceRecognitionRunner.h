/*
 * Declares an adapter that lets code written against SubtitleRecognitionRunner use a
 * SubtitleService handed in at construction.
 */
#pragma once

#include "Stores/Subtitle/SubtitleRecognitionRunner.h"

// A forward declaration is enough for a reference member and keeps the service's header out of
// every includer.
class SubtitleService;

// The subtitle store's view of the application's recognition service.
class SubtitleServiceRecognitionRunner : public SubtitleRecognitionRunner
{
public:
    explicit SubtitleServiceRecognitionRunner(SubtitleService &service) : m_service(service) {}

    SubtitleEventStream recognize(const SubtitleRecognitionRequest &request) override;
    std::optional<PendingRecognitionCancelRun> cancelActiveRecognitionNow() override;
    QCoro::Task<std::optional<RecognitionCancelResult>> resolveCancel(PendingRecognitionCancelRun pending) override;
    QCoro::Task<SubtitleDocument> fetchSucceededCloudResult(QString taskId, QString apiKey,
                                                            QString videoPath) override;
    QCoro::Task<std::optional<RecognitionTaskRecord>> pendingRecognitionTask(QString videoPath) override;
    void clearPendingTask(const QString &videoPath) override;

private:
    // Borrowed, not owned: the service must outlive this runner.
    SubtitleService &m_service;
};
