#pragma once

#include "Foundation/CancellationToken.h"
#include "Models/Cloud/StorageSettings.h"
#include "Models/Subtitle/RecognitionAudioQuality.h"
#include "Models/Subtitle/SubtitleDocument.h"
#include "Models/Subtitle/SubtitleLogStatus.h"
#include "Services/Recognition/ASRQueryResult.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <memory>

class SubtitleEventChannel;
class SubtitleService;

// One recognition by Doubao, fresh or resumed from the video's task record:
// extract the audio, upload it to the user's object storage, submit, poll,
// then import and save the result, in six logged steps. Everything is
// reported on the run's event stream; the run itself never throws.
//
// Lives inside the service's run task on the interface thread. The service may
// be destroyed while the run waits: from then on the run uses none of it, and a
// task already submitted keeps its record and its uploaded audio, so that the
// next start can pick it up instead of paying again.
class DoubaoRecognitionRun
{
public:
    static constexpr int totalSteps = 6;

    // `service` is alive when the run is made.
    DoubaoRecognitionRun(SubtitleService *service, std::shared_ptr<SubtitleEventChannel> channel,
                         CancellationToken token);

    QCoro::Task<void> run(QString videoPath, QString apiKey, StorageSettings storage, RecognitionAudioQuality quality);
    QCoro::Task<void> resume(QString videoPath, QString apiKey, StorageSettings storage);

private:
    void log(int step, SubtitleLogStatus status, const QString &message);
    QCoro::Task<SubtitleDocument> importDirectResult(ASRQueryResult result, QString requestID, QString videoPath,
                                                     double durationSeconds);

    // Null once the service is gone.
    QPointer<SubtitleService> m_service;
    std::shared_ptr<SubtitleEventChannel> m_channel;
    CancellationToken m_token;
};
