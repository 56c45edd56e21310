#pragma once

#include "Foundation/CancellationToken.h"
#include "Models/Batch/BatchCancelContext.h"
#include "Models/Batch/BatchFileItem.h"
#include "Models/Batch/BatchStartConfirmation.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

// One kind of batch work (proxy generation, subtitle recognition) as the batch
// store drives it, on the interface thread: readiness, the start confirmation
// and its acknowledgement, beginBatch, then skipReason for every selected file
// in list order, then execute for each file that was not skipped, one at a
// time. The members with a body are the defaults: always ready, no
// confirmation, nothing to do at the start, cancelled without a question, the
// whole percentage as the indicator text.
class BatchOperation
{
public:
    // Receives the fraction of the file done (0 … 1), on the interface thread.
    using Progress = std::function<void(double fraction)>;

    virtual ~BatchOperation() = default;

    virtual QString id() const = 0;
    virtual QString title() const = 0;
    virtual QString subtitle() const = 0;
    // Symbol name of the operation's card.
    virtual QString systemImage() const = 0;
    virtual QString indicatorName() const = 0;

    // Why the operation cannot run now; none: ready.
    virtual QCoro::Task<std::optional<QString>> readinessError();
    // What the user must confirm before a run over `files`; none: start at once.
    virtual QCoro::Task<std::optional<BatchStartConfirmation>> startConfirmation(QList<BatchFileItem> files);
    // Called once after the user confirmed, before the run begins.
    virtual QCoro::Task<void> acknowledgeStartConfirmation();
    // Called once when a run begins, before any file is touched.
    virtual void beginBatch() {}
    // The billing context of cancelling the running work now; none: cancel without asking.
    virtual std::optional<BatchCancelContext> cancelContext() const { return std::nullopt; }
    // The background indicator's text for the running file.
    virtual std::optional<QString> indicatorProgressText(double fraction) const;

    // Why `item` is to be skipped; none: it is processed.
    virtual QCoro::Task<std::optional<QString>> skipReason(BatchFileItem item) = 0;
    // Processes one file. Throws CancellationError once `token` is cancelled
    // (also when the work finished meanwhile), any other error when it failed.
    virtual QCoro::Task<void> execute(BatchFileItem item, Progress progress, CancellationToken token) = 0;
};
