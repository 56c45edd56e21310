/*
 * Runs the open video's waveform render as a detached coroutine and hands the outcome to the host.
 * load() pairs each job with a number and a cancellation token; run() awaits the engine and checks
 * both before it reports. clear() retires the pair and resets the host, so a late result finds
 * itself outdated.
 */
#include "Stores/WaveformLoader.h"

#include "Foundation/AppLog.h"
#include "Foundation/CancellationError.h"
#include "Models/KadrelError.h"
#include "Services/WaveformEngine.h"

#include <QPointer>

WaveformLoader::WaveformLoader(Host &store) : m_store(store)
{
}

WaveformLoader::~WaveformLoader()
{
    m_token.cancel();
}

void WaveformLoader::load()
{
    if (!m_engine || m_store.videoPath().isEmpty())
        return;
    m_token.cancel();
    // The previous token is already cancelled, so the new job needs its own; m_token keeps the
    // copy that later cancels it.
    CancellationToken token;
    m_token = token;
    const quint64 job = ++m_job;
    const std::optional<VideoInfo> info = m_store.videoInfo();
    // Without video info, both the start and the expected duration reach the engine as 0.
    const double start = info ? info->audioStartTime : 0;
    const double expected = info ? info->audioDuration : 0;
    // Always the original file: the proxy's audio is re-encoded.
    QCoro::Task<void> detached = run(job, m_store.videoPath(), start, expected, token);
    Q_UNUSED(detached);
}

QCoro::Task<void> WaveformLoader::run(quint64 job, QString videoPath, double start, double expected,
                                      CancellationToken token)
{
    QPointer<WaveformLoader> self(this);
    // The coroutine's own reference keeps the engine alive while suspended, even if attach()
    // replaces m_engine.
    std::shared_ptr<WaveformEngine> engine = m_engine;
    m_store.setIsWaveformLoading(true);
    m_store.setWaveformError(std::nullopt);

    std::optional<WaveformSamples> samples;
    QString failure;
    try {
        auto task = engine->render(videoPath, start, expected, bucketCount, token);
        samples = co_await std::move(task);
    } catch (const CancellationError &) {
        co_return;
    } catch (const std::exception &error) {
        if (const auto *kadrel = dynamic_cast<const KadrelError *>(&error))
            failure = kadrel->message();
        else
            failure = QString::fromUtf8(error.what());
    }

    // self comes first because m_job belongs to the loader, which may be gone after the await.
    if (!self || token.isCancelled() || job != m_job)
        co_return;
    if (samples) {
        m_store.setWaveformSamples(std::move(samples));
        m_store.setWaveVisible(true);
        m_store.setIsWaveformLoading(false);
    } else {
        m_store.setWaveformError(failure);
        m_store.setIsWaveformLoading(false);
        qCCritical(AppLog::waveform).noquote() << QStringLiteral("loadWaveform 失败: %1").arg(failure);
    }
}

void WaveformLoader::clear()
{
    m_token.cancel();
    // If job 1 is running, m_job becomes 2 and job 1 fails the comparison in run().
    ++m_job;
    m_store.setWaveformSamples(std::nullopt);
    m_store.setWaveVisible(false);
    m_store.setIsWaveformLoading(false);
    m_store.setWaveformError(std::nullopt);
}
