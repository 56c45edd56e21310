#pragma once

#include "Stores/Batch/BatchOperation.h"

#include <memory>

class CutService;

// Makes the 720p playback proxy of every selected video that has none yet,
// through the export runner. A proxy of more than 0 bytes counts as present
// (as does one whose size cannot be read); an empty one is made again. A
// cancelled or failed generation leaves no unfinished file.
class BatchProxyOperation final : public BatchOperation
{
public:
    static inline const QString operationID = QStringLiteral("generate-proxy");

    explicit BatchProxyOperation(std::shared_ptr<CutService> cutService);

    QString id() const override { return operationID; }
    QString title() const override;
    QString subtitle() const override;
    QString systemImage() const override { return QStringLiteral("bolt.horizontal"); }
    QString indicatorName() const override;

    QCoro::Task<std::optional<QString>> skipReason(BatchFileItem item) override;
    QCoro::Task<void> execute(BatchFileItem item, Progress progress, CancellationToken token) override;

    // The runner's overall percentage as the fraction handed on: 0 … 1.
    static double fractionOf(double overallPercent);

private:
    std::shared_ptr<CutService> m_cutService;
};
