#pragma once

#include "Foundation/CancellationToken.h"
#include "Services/Cloud/CloudAPIClient.h"
#include "Services/Recognition/RecognitionTaskRepository.h"

#include <QCoroTask>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class RecognitionImporter;
class SubtitleService;

// What a cloud recognition (CloudRecognitionRun) and its polling
// (CloudTaskPoller) are handed by the service that starts them.
struct CloudRunEnvironment {
    // Bounds that keep a polling from running forever on a task that never
    // ends or a server that answers nonsense; reaching one ends the run with a
    // retryable error, so the task record stays for a later resumption.
    struct PollLimits {
        qint64 maxTotalMs = 6 * 3600 * 1000;
        int maxConsecutiveFailures = 40;
    };

    // Null once the service is gone (the application closes while the run waits).
    QPointer<SubtitleService> service;
    std::shared_ptr<CloudAPIClient> client; // null: the cloud is not configured
    RecognitionTaskRepository tasks;
    RecognitionImporter *importer = nullptr;
    std::function<QCoro::Task<void>(std::chrono::milliseconds, CancellationToken)> sleep;
    std::function<qint64()> monotonicMs; // a monotonic clock in milliseconds
    std::function<double()> randomUnit;  // uniform in 0 … 1
    PollLimits limits;
};
