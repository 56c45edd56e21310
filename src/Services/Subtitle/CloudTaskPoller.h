#pragma once

#include "Foundation/CancellationToken.h"
#include "Models/Cloud/CloudTaskRecords.h"
#include "Models/Subtitle/SubtitleCloudState.h"
#include "Models/Subtitle/SubtitleLogStatus.h"
#include "Services/Subtitle/CloudRunEnvironment.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

// Polls a submitted cloud task until it ends: with back-off on failures, the
// server's own delay between answers, and a shown progress that only rises
// (creeping towards the stage's cap between answers). Reports through the
// run's callbacks; throws a lasting error, or a retryable one when a limit of
// the environment is reached, so the task record stays for a resumption.
class CloudTaskPoller
{
public:
    struct Reporting {
        // A line of step 5 of the run's log.
        std::function<void(SubtitleLogStatus, const QString &, SubtitleRecognitionStage, std::optional<double>,
                           std::optional<qint64>)>
            log;
        std::function<void(const SubtitleCloudState &)> state;
        // Every snapshot the server answered, before it is reported.
        std::function<void(const CloudTaskSnapshot &)> answered;
    };

    CloudTaskPoller(const CloudRunEnvironment &environment, CancellationToken token, Reporting reporting);

    // The task's last snapshot, once its status is terminal. `submitted`: the
    // state the submission answered, shown until the first snapshot.
    QCoro::Task<CloudTaskSnapshot> poll(QString apiKey, QString taskId, QString videoPath,
                                        std::optional<SubtitleCloudState> submitted);

private:
    struct Known;

    QCoro::Task<void> sleepWithCreep(qint64 totalMs, Known &known, double &displayed);

    const CloudRunEnvironment &m_env;
    CancellationToken m_token;
    Reporting m_reporting;
};
