/*
 * Extracts a video's audio into a cached WAV file and reduces that file to peak and RMS buckets.
 * render() first awaits ensureAudioCache(), which checks, reuses or makes the cache while holding
 * the turn of that cache file, then runs downsample() on a worker thread. downsample() streams
 * blocks from WavFileReader through a BucketAccumulator and normalises the result. The worker
 * touches no engine member, so the queues, the set of validated paths and the extraction counter
 * stay with the calling thread.
 */
#include "Services/Video/WaveformEngine.h"

#include "Foundation/AppLog.h"
#include "Foundation/CancellationError.h"
#include "Foundation/LocalJobRegistry.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nRuntime.h"
#include "Models/KadrelError.h"
#include "Planning/WaveformAudioCommand.h"
#include "Services/FFmpegRunner.h"
#include "Services/ProjectRepository.h"
#include "Services/Video/WavFileReader.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtConcurrent>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {

// Seconds by which a length may differ from the expected one: with 60 s expected, a cache of 58 s
// is kept and one of 57.5 s is made again.
constexpr double kLengthTolerance = 2.0;

// Streams samples into buckets whose bounds are fixed by the total count, so the
// result equals reducing the whole array at once.
class BucketAccumulator
{
public:
    BucketAccumulator(qint64 count, int bucketCount) : m_count(count)
    {
        // Never more buckets than samples, so each covers at least one: 3 samples asked into 800
        // buckets give 3. With no buckets, feed() does nothing and boundary() is not called, which
        // would divide by zero.
        m_buckets = (count < 1 || bucketCount < 1) ? 0 : int(std::min<qint64>(count, bucketCount));
        m_envelope.peaks = QList<float>(m_buckets, 0.0f);
        m_envelope.rms = QList<float>(m_buckets, 0.0f);
        m_end = m_buckets > 0 ? boundary(1) : 0;
    }

    // Blocks need not line up with buckets. m_peak, m_sum and m_index carry an unfinished bucket
    // over to the next call, and samples beyond the announced count are ignored.
    void feed(const float *data, qint64 length)
    {
        qint64 i = 0;
        while (i < length && m_bucket < m_buckets) {
            // Stops at the end of the block or of the bucket, whichever comes first, so the inner
            // loop needs no boundary test.
            const qint64 take = std::min(length - i, m_end - m_index);
            float peak = m_peak;
            double sum = 0;
            const float *p = data + i;
            for (qint64 k = 0; k < take; ++k) {
                const float v = p[k];
                peak = std::max(peak, std::fabs(v));
                sum += double(v) * double(v);
            }
            m_peak = peak;
            m_sum += sum;
            m_index += take;
            i += take;
            if (m_index == m_end)
                closeBucket();
        }
    }

    // Moves the lists out, so the accumulator is spent afterwards.
    WaveformEngine::Envelope take()
    {
        return std::move(m_envelope);
    }

private:
    // Ten samples in 4 buckets give the bounds 0, 2, 5, 7 and 10, so sizes differ by at most one
    // and no sample is skipped or counted twice.
    qint64 boundary(int i) const
    {
        // ⌊count·i/n⌋ without overflow for any 64-bit count and int bucket index.
        return qint64((__int128(m_count) * i) / m_buckets);
    }

    // Stores the finished bucket and moves on to the next. Samples 0.6 and −0.8 give a peak of 0.8
    // and an RMS of √(1.0 / 2) ≈ 0.707.
    void closeBucket()
    {
        const qint64 start = boundary(m_bucket);
        const qint64 size = m_end - start;
        if (size > 0) {
            m_envelope.peaks[m_bucket] = m_peak;
            m_envelope.rms[m_bucket] = float(std::sqrt(m_sum / double(size)));
        }
        m_peak = 0;
        m_sum = 0;
        ++m_bucket;
        if (m_bucket < m_buckets)
            m_end = boundary(m_bucket + 1);
        // Empty buckets (none when count ≥ n) keep their zeros.
        while (m_bucket < m_buckets && m_end == m_index) {
            ++m_bucket;
            if (m_bucket < m_buckets)
                m_end = boundary(m_bucket + 1);
        }
    }

    qint64 m_count;
    int m_buckets = 0;
    int m_bucket = 0;
    qint64 m_index = 0;
    qint64 m_end = 0;
    float m_peak = 0;
    double m_sum = 0;
    WaveformEngine::Envelope m_envelope;
};

QString formatSeconds(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString reason(const L10nKey &key)
{
    return L10nRuntime::text(key);
}

QString reason(const L10nKey &key, const QString &argument)
{
    return L10nRuntime::text(key, {argument});
}

void logStaleCache(double cached, double expected)
{
    qCWarning(AppLog::waveform).noquote()
        << QStringLiteral("波形缓存时长不符（缓存 %1s，源音频 %2s），判定为陈旧/截断缓存，删除重提")
               .arg(formatSeconds(cached, 3), formatSeconds(expected, 3));
}

void logFreshMismatch(double extracted, double expected)
{
    qCWarning(AppLog::waveform).noquote() << QStringLiteral("音频提取产物时长 %1s 与源音频流 %2s 不符，以实际产物为准")
                                                 .arg(formatSeconds(extracted, 3), formatSeconds(expected, 3));
}

void logCacheHit(const QString &videoPath)
{
    qCDebug(AppLog::waveform).noquote() << "音频缓存命中:" << QFileInfo(videoPath).fileName();
}

void logExtraction(const QString &videoPath)
{
    qCInfo(AppLog::waveform).noquote() << "提取波形音频:" << QFileInfo(videoPath).fileName();
}

// In the same folder as the cache, because a rename works only within one file system.
QString tmpPathFor(const QString &cachePath)
{
    return QFileInfo(cachePath).absolutePath() + QStringLiteral("/waveform.tmp.wav");
}

// Creates the data folder; throws fileIOFailed with the system's reason.
void makeDataDirectory(const QString &directory)
{
    if (QFileInfo(directory).isDir())
        return;
    if (!QDir().mkpath(directory) || !QFileInfo(directory).isDir()) {
        const int error = errno;
        throw KadrelError::fileIOFailed(error ? QString::fromLocal8Bit(std::strerror(error))
                                              : QStringLiteral("cannot create %1").arg(directory));
    }
}

// Replaces `to` with `from` in one step.
std::optional<QString> moveReplacing(const QString &from, const QString &to)
{
    // POSIX rename replaces an existing target atomically, so a reader sees the old cache or the
    // new one but no half-written file; QFile::rename would refuse an existing target.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return std::nullopt;
}

// Carries either the samples or the exception from the worker back to the awaiting coroutine.
struct DownsampleOutcome {
    WaveformSamples samples;
    std::exception_ptr error;
};

} // namespace

// The runner is kept by reference and must outlive the engine.
WaveformEngine::WaveformEngine(const FFmpegRunner &runner) : m_runner(runner) {}

// The path is made absolute first, so that relative and absolute spellings of one video share a
// cache.
QString WaveformEngine::cachePath(const QString &videoPath)
{
    return ProjectRepository::dataDirectory(QFileInfo(videoPath).absoluteFilePath())
           + QStringLiteral("/waveform.wav");
}

std::optional<double> WaveformEngine::audioFileDuration(const QString &path)
{
    return WavFileReader::duration(path);
}

QCoro::Task<WaveformSamples> WaveformEngine::render(QString videoPath, double audioStartTime,
                                                    double expectedAudioDuration, int bucketCount,
                                                    CancellationToken token)
{
    auto ensuring = ensureAudioCache(videoPath, expectedAudioDuration, token);
    const QString cache = co_await std::move(ensuring);
    token.throwIfCancelled();
    // Everything is captured by value, as the job runs on another thread. Exceptions travel as a
    // pointer because QFuture would turn one not derived from QException into a
    // QUnhandledException, losing its type for the caller.
    QFuture<DownsampleOutcome> reducing = QtConcurrent::run([cache, bucketCount, audioStartTime] {
        DownsampleOutcome result;
        try {
            result.samples = downsample(cache, bucketCount, audioStartTime);
        } catch (...) {
            result.error = std::current_exception();
        }
        return result;
    });
    DownsampleOutcome outcome = co_await reducing;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    // The reduction itself does not watch the token; a cancellation during it takes effect here
    // and the result is dropped.
    token.throwIfCancelled();
    co_return outcome.samples;
}

QCoro::Task<QString> WaveformEngine::ensureAudioCache(QString videoPath, double expectedAudioDuration,
                                                      CancellationToken token)
{
    videoPath = QFileInfo(videoPath).absoluteFilePath();
    const QString cache = cachePath(videoPath);

    // One cache file, one extraction at a time.
    auto &queue = m_cacheQueues[cache];
    if (!queue)
        queue = std::make_shared<SerialOperationQueue>();
    // The hash may move its entries when another render adds one during a suspension, so the
    // reference must not be used after the co_await; this copy keeps the queue itself alive.
    const std::shared_ptr<SerialOperationQueue> keepQueue = queue;
    auto waiting = keepQueue->acquire(token);
    // Held as a local until the coroutine ends. The cache is examined only after this point, so a
    // render that waited finds the file its predecessor made.
    auto turn = co_await std::move(waiting);

    makeDataDirectory(QFileInfo(cache).absolutePath());

    // The length is checked until the path is validated, and only when an expected length is
    // known.
    if (QFileInfo::exists(cache) && !m_validatedCachePaths.contains(cache) && expectedAudioDuration > 0) {
        const auto cached = audioFileDuration(cache);
        if (cached && std::fabs(*cached - expectedAudioDuration) > kLengthTolerance) {
            logStaleCache(*cached, expectedAudioDuration);
            QFile::remove(cache);
        }
    }
    if (QFileInfo::exists(cache)) {
        logCacheHit(videoPath);
        m_validatedCachePaths.insert(cache);
        co_return cache;
    }

    const QString tmp = tmpPathFor(cache);
    // A leftover from an earlier run must go, or the existence check after the extraction could
    // take it for new output.
    QFile::remove(tmp);
    logExtraction(videoPath);
    ++m_extractionCount;
    // Quitting mid-extraction removes the half-written file, and so does
    // every other end but a cache made: an extraction that a full disk cut
    // short would otherwise keep the disk's last free space.
    LocalJobRegistry::Job extraction = LocalJobRegistry::shared().begin(QStringList{tmp});
    auto removeTemporary = qScopeGuard([tmp] { QFile::remove(tmp); });
    try {
        // The stream is drained only to wait for ffmpeg to finish; its values are not used. A
        // KadrelError from the run is reported as waveformFailed, while other exceptions pass
        // through unchanged.
        auto stream = m_runner.run(WaveformAudioCommand::arguments(videoPath, tmp), token);
        auto it = co_await stream.begin();
        while (it != stream.end())
            co_await ++it;
    } catch (const KadrelError &error) {
        throw KadrelError::waveformFailed(
            reason(L10nKeys::Reason::waveformAudioExtractFailed, error.message()));
    }
    // The stream may also end without throwing after a cancellation; without this check a partial
    // file could be moved into the cache.
    if (token.isCancelled()) {
        QFile::remove(tmp);
        throw CancellationError();
    }
    if (!QFileInfo::exists(tmp))
        throw KadrelError::waveformFailed(reason(L10nKeys::Reason::waveformAudioNoFile));
    // A mismatch is only logged here: extracting the same audio again would not change its length.
    if (expectedAudioDuration > 0) {
        const auto extracted = audioFileDuration(tmp);
        if (extracted && std::fabs(*extracted - expectedAudioDuration) > kLengthTolerance)
            logFreshMismatch(*extracted, expectedAudioDuration);
    }
    if (const auto failure = moveReplacing(tmp, cache))
        throw KadrelError::waveformFailed(reason(L10nKeys::Reason::waveformCacheWriteFailed, *failure));
    // Cleanup is called off only after the move succeeded; a failed move throws with the guard
    // still active.
    removeTemporary.dismiss();
    extraction.keepFiles();
    // Marks the new file as accepted even if its length is off; otherwise the next render would
    // judge it stale and extract again.
    m_validatedCachePaths.insert(cache);
    co_return cache;
}

WaveformSamples WaveformEngine::downsample(const QString &audioPath, int bucketCount, double startTime)
{
    WavFileReader reader;
    if (!reader.open(audioPath))
        throw KadrelError::waveformFailed(reason(L10nKeys::Reason::waveformOpenAudioFailed, reader.errorString()));
    const qint64 frames = reader.format().frameCount;
    if (frames < 1)
        throw KadrelError::waveformFailed(reason(L10nKeys::Reason::waveformAudioEmpty));

    // The bucket bounds come from the header's frame count, so they are known before the first
    // sample is read.
    BucketAccumulator accumulator(frames, bucketCount);
    bool ok = true;
    const qint64 read =
        reader.readFirstChannel([&accumulator](const float *data, qint64 count) { accumulator.feed(data, count); },
                                &ok);
    if (!ok)
        throw KadrelError::waveformFailed(reason(L10nKeys::Reason::waveformPCMReadFailed, reader.errorString()));
    if (read == 0)
        throw KadrelError::waveformFailed(reason(L10nKeys::Reason::waveformPCMEmpty));

    Envelope envelope = accumulator.take();
    normalize(envelope);

    WaveformSamples result;
    result.sampleRate = reader.format().sampleRate;
    // Counts the frames actually read: 160000 at 16 kHz last 10 s, and 800 buckets then span
    // 0.0125 s each.
    result.duration = double(read) / result.sampleRate;
    const qsizetype n = envelope.peaks.size();
    result.samples = std::move(envelope.peaks);
    result.rms = std::move(envelope.rms);
    result.secondsPerBucket = n > 0 ? result.duration / double(n) : 0;
    // Passed through for the caller; the reduction does not depend on it.
    result.startTime = startTime;
    qCInfo(AppLog::waveform).noquote() << QStringLiteral("波形渲染完成: %1 桶, 时长 %2s, 采样率 %3Hz")
                                              .arg(n)
                                              .arg(formatSeconds(result.duration, 1))
                                              .arg(qint64(result.sampleRate));
    return result;
}

// Uses the same accumulator as the streamed path, fed in one piece, so both give the same buckets.
// A count of 0 or less gives empty lists.
WaveformEngine::Envelope WaveformEngine::downsampleToBuckets(const float *data, qint64 count, int bucketCount)
{
    BucketAccumulator accumulator(count, bucketCount);
    if (count > 0)
        accumulator.feed(data, count);
    return accumulator.take();
}

void WaveformEngine::normalize(Envelope &envelope)
{
    if (envelope.peaks.isEmpty())
        return;
    float largest = 0;
    for (float p : envelope.peaks)
        largest = std::max(largest, p);
    // Silence has no peak to scale by; dividing by 0 would fill the lists with invalid values.
    if (!(largest > 0))
        return;
    const float scale = 1.0f / largest;
    for (float &p : envelope.peaks)
        p *= scale;
    // RMS uses the scale of the peaks, which keeps the proportion between the two: with a largest
    // peak of 0.5, an RMS of 0.2 becomes 0.4.
    for (float &r : envelope.rms)
        r *= scale;
}
