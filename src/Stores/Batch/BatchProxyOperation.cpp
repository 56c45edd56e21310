#include "Stores/Batch/BatchProxyOperation.h"

#include "Foundation/CancellationError.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nRuntime.h"
#include "Services/Export/CutService.h"
#include "Services/Video/VideoService.h"

#include <QFileInfo>

#include <QCoroAsyncGenerator>

#include <algorithm>
#include <cmath>

BatchProxyOperation::BatchProxyOperation(std::shared_ptr<CutService> cutService)
    : m_cutService(std::move(cutService))
{
}

// The fallback texts (the views show the localised ones of the id; the store's log lines use these).
QString BatchProxyOperation::title() const { return QStringLiteral("生成代理视频"); }

QString BatchProxyOperation::subtitle() const
{
    return QStringLiteral("为选中视频生成 720p 低码率代理（用于流畅预览），已存在则跳过");
}

QString BatchProxyOperation::indicatorName() const { return QStringLiteral("代理"); }

double BatchProxyOperation::fractionOf(double overallPercent)
{
    if (!std::isfinite(overallPercent))
        return 0;
    return std::clamp(overallPercent / 100.0, 0.0, 1.0);
}

QCoro::Task<std::optional<QString>> BatchProxyOperation::skipReason(BatchFileItem item)
{
    const QFileInfo proxy(VideoService::proxyVideoPath(item.filePath));
    // A missing or empty proxy is made (again); anything else counts as present,
    // an entry whose size cannot be read included.
    if (!proxy.exists() && !proxy.isSymLink())
        co_return std::nullopt;
    if (proxy.isFile() && proxy.size() == 0)
        co_return std::nullopt;
    co_return L10nRuntime::text(L10nKeys::Reason::proxyAlreadyExists);
}

QCoro::Task<void> BatchProxyOperation::execute(BatchFileItem item, Progress progress, CancellationToken token)
{
    std::shared_ptr<CutService> service = m_cutService;
    // The unfinished file of a generation that fails or is cancelled goes with
    // its stream (the runner writes it under a temporary name).
    QCoro::AsyncGenerator<ExportEvent> stream = service->generateProxyVideo(item.filePath, token);
    auto it = co_await stream.begin();
    while (it != stream.end()) {
        if (const ExportProgressState *state = (*it).progressState()) {
            if (progress)
                progress(fractionOf(state->overallPercent));
        }
        co_await ++it;
    }
    if (token.isCancelled())
        throw CancellationError();
}
