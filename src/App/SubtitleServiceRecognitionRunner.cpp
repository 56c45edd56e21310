/*
 * Puts the recognition interface that the subtitle store calls on top of SubtitleService.
 * Starting, cancelling, fetching a cloud result and clearing a task go straight to the service;
 * only the lookup of a pending task runs here, as a coroutine that reads the record on a worker
 * thread.
 */
#include "App/SubtitleServiceRecognitionRunner.h"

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

QCoro::Task<SubtitleDocument> SubtitleServiceRecognitionRunner::fetchSucceededCloudResult(QString taskId, QString apiKey,
                                                                                          QString videoPath)
{
    // Not a coroutine itself: the strings are moved into the service's call and its task is
    // returned as it is.
    return m_service.fetchSucceededCloudResult(std::move(taskId), std::move(apiKey), std::move(videoPath));
}

// The path is taken by value so that the coroutine keeps its own copy while it is suspended.
QCoro::Task<std::optional<RecognitionTaskRecord>>
SubtitleServiceRecognitionRunner::pendingRecognitionTask(QString videoPath)
{
    // The record is a small file beside the video, which may sit on a slow
    // disk: read it off the interface thread.
    QFuture<std::optional<RecognitionTaskRecord>> reading =
        QtConcurrent::run([videoPath] { return RecognitionTaskRepository().record(videoPath); });
    // Suspends instead of blocking, so the calling thread goes on handling events during the read.
    std::optional<RecognitionTaskRecord> record = co_await reading;
    co_return record;
}

void SubtitleServiceRecognitionRunner::clearPendingTask(const QString &videoPath)
{
    m_service.clearPendingTask(videoPath);
}
