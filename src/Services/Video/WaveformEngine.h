#pragma once

#include "Foundation/CancellationToken.h"
#include "Models/Video/WaveformSamples.h"
#include "Services/SerialOperationQueue.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

class FFmpegRunner;

// Turns a video's audio into the envelope the waveform strip draws. The audio is
// cached once per video as "waveform.wav" (mono, 16 kHz, 16-bit PCM) in the
// video's data folder, made by ffmpeg through the runner as "waveform.tmp.wav"
// and moved into place when complete; a cache whose length is more than 2 s off
// the expected audio length is made again. The cache is then read block by block
// on a worker thread and reduced to peak and RMS buckets normalised to the
// loudest peak.
//
// Used from one thread that runs an event loop. Renders of different videos may
// interleave; renders of the same video take turns, so two extractions never
// write the same temporary file.
class WaveformEngine
{
public:
    struct Envelope {
        QList<float> peaks;
        QList<float> rms;
    };

    explicit WaveformEngine(const FFmpegRunner &runner);

    // Throws KadrelError::waveformFailed, KadrelError::fileIOFailed (data folder
    // cannot be made) or CancellationError.
    QCoro::Task<WaveformSamples> render(QString videoPath, double audioStartTime, double expectedAudioDuration,
                                        int bucketCount, CancellationToken token = CancellationToken::none());

    // Number of extractions started by this engine (for diagnostics and tests).
    int extractionCount() const { return m_extractionCount; }

    static QString cachePath(const QString &videoPath);

    // Length in seconds of a WAV file; none when it cannot be read.
    static std::optional<double> audioFileDuration(const QString &path);

    // Reads the WAV at `audioPath` in blocks and reduces its first channel. Runs on
    // any thread. Throws KadrelError::waveformFailed.
    static WaveformSamples downsample(const QString &audioPath, int bucketCount, double startTime);

    // min(count, bucketCount) buckets; bucket i covers [⌊count·i/n⌋, ⌊count·(i+1)/n⌋).
    static Envelope downsampleToBuckets(const float *data, qint64 count, int bucketCount);
    // Scales both lists by 1/largest peak; silence is left unchanged.
    static void normalize(Envelope &envelope);

private:
    QCoro::Task<QString> ensureAudioCache(QString videoPath, double expectedAudioDuration, CancellationToken token);

    const FFmpegRunner &m_runner;
    QSet<QString> m_validatedCachePaths;
    QHash<QString, std::shared_ptr<SerialOperationQueue>> m_cacheQueues;
    int m_extractionCount = 0;
};
