#pragma once

#include "Models/Subtitle/PendingRecognitionCancelRun.h"
#include "Models/Subtitle/RecognitionCancelResult.h"
#include "Models/Subtitle/RecognitionTaskRecord.h"
#include "Models/Subtitle/SubtitleDocument.h"
#include "Models/Subtitle/SubtitleRecognitionRequest.h"
#include "Services/Subtitle/SubtitleEventStream.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// What the subtitle store needs of the recognition service: start a run and
// read its events, stop it, settle what the stop costs, and the saved task
// record of a video. Served by the subtitle service in the application.
class SubtitleRecognitionRunner
{
public:
    virtual ~SubtitleRecognitionRunner() = default;

    // The run's events; throws when the service is busy or refuses the request.
    virtual SubtitleEventStream recognize(const SubtitleRecognitionRequest &request) = 0;
    // Frees the service at once; what the remote cancel needs, none without a run.
    virtual std::optional<PendingRecognitionCancelRun> cancelActiveRecognitionNow() = 0;
    // The remote half of a cancel; none when nothing could be settled.
    virtual QCoro::Task<std::optional<RecognitionCancelResult>> resolveCancel(PendingRecognitionCancelRun pending) = 0;
    // A cloud task that had already succeeded when it was cancelled: downloads
    // its result and saves it beside the video. Throws on failure.
    virtual QCoro::Task<SubtitleDocument> fetchSucceededCloudResult(QString taskId, QString apiKey,
                                                                    QString videoPath) = 0;
    // The saved record of a task still running at its provider; none when
    // there is none or it cannot be read.
    virtual QCoro::Task<std::optional<RecognitionTaskRecord>> pendingRecognitionTask(QString videoPath) = 0;
    // Forgets the saved record (the video has its document).
    virtual void clearPendingTask(const QString &videoPath) = 0;
};
