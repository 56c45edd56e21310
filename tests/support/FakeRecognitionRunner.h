/*
 * Stands in for subtitle recognition: the test sets public fields to choose the answers and reads
 * others to see what was asked. A started run stays in `runs` and shares its channel with the
 * stream handed to the caller, so events can be fed in later. Cancelling takes two steps: one call
 * hands over `active` at once, another awaits the outcome, taken from `settlement` or, when held,
 * from settle().
 */
#pragma once

#include "Models/KadrelError.h"
#include "Stores/Subtitle/SubtitleRecognitionRunner.h"

#include <QCoroFuture>
#include <QMap>
#include <QPromise>
#include <QStringList>

#include <memory>
#include <vector>

// The recognition service as the store sees it. Every run is a channel the
// test feeds by hand; cancel settlements and task records are scripted.
class FakeRecognitionRunner : public SubtitleRecognitionRunner
{
public:
    struct Started {
        SubtitleRecognitionRequest request;
        std::shared_ptr<SubtitleEventChannel> channel;
        bool terminated = false;
    };

    std::vector<std::shared_ptr<Started>> runs;
    bool refuse = false;
    std::optional<PendingRecognitionCancelRun> active;
    int cancelNowCalls = 0;
    std::optional<RecognitionCancelResult> settlement;
    // With `holdSettlement`, resolveCancel waits until settle().
    bool holdSettlement = false;
    std::vector<std::shared_ptr<QPromise<std::optional<RecognitionCancelResult>>>> heldSettlements;
    std::optional<SubtitleDocument> succeededResult;
    QStringList fetched;
    QMap<QString, RecognitionTaskRecord> records;
    QStringList clearedRecords;

    std::shared_ptr<Started> last() const { return runs.empty() ? nullptr : runs.back(); }

    SubtitleEventStream recognize(const SubtitleRecognitionRequest &request) override
    {
        // Thrown before anything is recorded, so a refused request leaves `runs` unchanged.
        if (refuse)
            throw KadrelError::subtitleRecognizeBusy();
        auto run = std::make_shared<Started>(Started{request, std::make_shared<SubtitleEventChannel>()});
        // The run owns the channel and the channel keeps this callback; a strong pointer here
        // would make a cycle that never frees either.
        std::weak_ptr<Started> weak = run;
        run->channel->setOnTermination([weak] {
            if (auto started = weak.lock())
                started->terminated = true;
        });
        runs.push_back(run);
        return SubtitleEventStream(run->channel);
    }
    std::optional<PendingRecognitionCancelRun> cancelActiveRecognitionNow() override
    {
        ++cancelNowCalls;
        // Empties `active` as it returns it: a second call gets nullopt, though `cancelNowCalls`
        // still goes up to 2.
        return std::exchange(active, std::nullopt);
    }
    QCoro::Task<std::optional<RecognitionCancelResult>> resolveCancel(PendingRecognitionCancelRun) override
    {
        if (holdSettlement) {
            auto promise = std::make_shared<QPromise<std::optional<RecognitionCancelResult>>>();
            promise->start();
            heldSettlements.push_back(promise);
            QFuture<std::optional<RecognitionCancelResult>> future = promise->future();
            co_await future;
            std::optional<RecognitionCancelResult> answer = future.result();
            co_return answer;
        }
        std::optional<RecognitionCancelResult> answer = settlement;
        co_return answer;
    }
    // `index` counts held calls from 0 in the order they arrived and must be below the size of
    // `heldSettlements`. Entries are not removed, so earlier indexes stay valid.
    void settle(std::size_t index, std::optional<RecognitionCancelResult> result)
    {
        heldSettlements[index]->addResult(result);
        heldSettlements[index]->finish();
    }
    QCoro::Task<SubtitleDocument> fetchSucceededCloudResult(QString taskId, QString, QString) override
    {
        // Noted before the check, so a fetch that fails is listed too.
        fetched << taskId;
        if (!succeededResult)
            throw KadrelError::subtitleFileNotFound();
        SubtitleDocument document = *succeededResult;
        co_return document;
    }
    QCoro::Task<std::optional<RecognitionTaskRecord>> pendingRecognitionTask(QString videoPath) override
    {
        std::optional<RecognitionTaskRecord> record;
        if (records.contains(videoPath))
            record = records.value(videoPath);
        co_return record;
    }
    // Only logs the path; the entry in `records` stays and is still found by
    // pendingRecognitionTask().
    void clearPendingTask(const QString &videoPath) override { clearedRecords << videoPath; }
};
