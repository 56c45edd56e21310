#include "App/SubtitleServiceRecognitionRunner.h"

#include "Localization/L10nKeys.h"
#include "Localization/L10nRuntime.h"
#include "Models/KadrelError.h"
#include "Services/Recognition/RecognitionTaskRepository.h"
#include "Services/Subtitle/SubtitleService.h"

#include <QCoroFuture>
#include <QtConcurrent>

SubtitleEventStream SubtitleServiceRecognitionRunner::recognize(const SubtitleRecognitionRequest &request)
{
    return m_service.recognize(request);
}

std::optional<PendingRecognitionCancelRun> SubtitleServiceRecognitionRunner::cancelActiveRecognitionNow()
{
    return m_service.cancelActiveRecognitionNow();
}

QCoro::Task<std::optional<RecognitionCancelResult>>
SubtitleServiceRecognitionRunner::resolveCancel(PendingRecognitionCancelRun pending)
{
    return m_service.resolveCancel(std::move(pending));
}

QCoro::Task<SubtitleDocument> SubtitleServiceRecognitionRunner::fetchSucceededCloudResult(QString, QString, QString)
{
    // The service has no cloud run yet, so no cloud task can have succeeded.
    throw KadrelError::cloudPrecheck(L10nRuntime::text(L10nKeys::CloudError::notConfigured));
    co_return SubtitleDocument{};
}

QCoro::Task<std::optional<RecognitionTaskRecord>>
SubtitleServiceRecognitionRunner::pendingRecognitionTask(QString videoPath)
{
    // The record is a small file beside the video, which may sit on a slow
    // disk: read it off the interface thread.
    QFuture<std::optional<RecognitionTaskRecord>> reading =
        QtConcurrent::run([videoPath] { return RecognitionTaskRepository().record(videoPath); });
    std::optional<RecognitionTaskRecord> record = co_await reading;
    co_return record;
}

void SubtitleServiceRecognitionRunner::clearPendingTask(const QString &videoPath)
{
    m_service.clearPendingTask(videoPath);
}
