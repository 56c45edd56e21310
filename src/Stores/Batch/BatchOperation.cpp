/*
 * Answers for an operation that has nothing special to ask or report: the three coroutines wait
 * for nothing, and the progress text is BatchActivity's shared one.
 */
#include "Stores/Batch/BatchOperation.h"

#include "Stores/BatchActivity.h"

QCoro::Task<std::optional<QString>> BatchOperation::readinessError()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<BatchStartConfirmation>> BatchOperation::startConfirmation(QList<BatchFileItem>)
{
    co_return std::nullopt;
}

QCoro::Task<void> BatchOperation::acknowledgeStartConfirmation()
{
    co_return;
}

std::optional<QString> BatchOperation::indicatorProgressText(double fraction) const
{
    return BatchActivity::percentText(fraction);
}
