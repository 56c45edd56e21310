/*
 * Renders a waveform in a coroutine that is started and left to finish by itself, then publishes
 * the outcome through setters that signal changes. Each job carries its own number and token, and
 * both are checked after the wait, before any member is written. Samples from an earlier job stay
 * in place while a new one runs and if it fails; clear() empties them.
 */
#include "Stores/Video/WaveformLoader.h"

#include "Foundation/AppLog.h"
#include "Foundation/CancellationError.h"
#include "Models/KadrelError.h"
#include "Services/Video/WaveformEngine.h"

#include <QPointer>

WaveformLoader::WaveformLoader(QObject *parent) : QObject(parent)
{
}

WaveformLoader::~WaveformLoader()
{
    m_token.cancel();
}

void WaveformLoader::load(const QString &videoPath, const std::optional<VideoInfo> &info)
{
    if (!m_engine || videoPath.isEmpty())
        return;
    m_token.cancel();
    CancellationToken token;
    m_token = token;
    const quint64 job = ++m_job;
    const double start = info ? info->audioStartTime : 0;
    const double expected = info ? info->audioDuration : 0;
    // Always the original file: the proxy's audio is re-encoded.
    QCoro::Task<void> detached = run(job, videoPath, start, expected, token);
    Q_UNUSED(detached);
}

QCoro::Task<void> WaveformLoader::run(quint64 job, QString videoPath, double start, double expected,
                                      CancellationToken token)
{
    // The loader may be destroyed during the wait, so `self` must be tested before any member is
    // touched; the local `engine` keeps the engine alive meanwhile.
    QPointer<WaveformLoader> self(this);
    std::shared_ptr<WaveformEngine> engine = m_engine;
    setIsWaveformLoading(true);
    setWaveformError(std::nullopt);

    std::optional<WaveformSamples> samples;
    QString failure;
    try {
        auto task = engine->render(videoPath, start, expected, bucketCount, token);
        samples = co_await std::move(task);
    } catch (const CancellationError &) {
        // No field is reset here, as they may already belong to a newer job.
        co_return;
    } catch (const std::exception &error) {
        if (const auto *kadrel = dynamic_cast<const KadrelError *>(&error))
            failure = kadrel->message();
        else
            failure = QString::fromUtf8(error.what());
    }

    // If job 1 resumes after a second load made m_job 2, it stops here.
    if (!self || token.isCancelled() || job != m_job)
        co_return;
    if (samples) {
        // Samples go in before visibility, so a listener to the latter finds them ready.
        setWaveformSamples(std::move(samples));
        setWaveVisible(true);
        setIsWaveformLoading(false);
    } else {
        setWaveformError(failure);
        setIsWaveformLoading(false);
        qCCritical(AppLog::waveform).noquote() << QStringLiteral("loadWaveform 失败: %1").arg(failure);
    }
}

void WaveformLoader::clear()
{
    m_token.cancel();
    ++m_job;
    setWaveformSamples(std::nullopt);
    setWaveVisible(false);
    setIsWaveformLoading(false);
    setWaveformError(std::nullopt);
}

void WaveformLoader::setWaveVisible(bool visible)
{
    if (m_isWaveVisible == visible)
        return;
    m_isWaveVisible = visible;
    Q_EMIT isWaveVisibleChanged();
}

void WaveformLoader::setWaveformSamples(std::optional<WaveformSamples> v)
{
    if (m_waveformSamples == v)
        return;
    // The field is updated before the signal, so slots read the new value.
    m_waveformSamples = std::move(v);
    Q_EMIT waveformSamplesChanged();
}

void WaveformLoader::setIsWaveformLoading(bool v)
{
    if (m_isWaveformLoading == v)
        return;
    m_isWaveformLoading = v;
    Q_EMIT isWaveformLoadingChanged();
}

void WaveformLoader::setWaveformError(const std::optional<QString> &v)
{
    if (m_waveformError == v)
        return;
    m_waveformError = v;
    Q_EMIT waveformErrorChanged();
}
