#pragma once

#include "Foundation/CancellationToken.h"
#include "Models/VideoInfo.h"
#include "Models/WaveformSamples.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class WaveformEngine;

// The waveform of the open video: one render job at a time through the
// waveform engine, always from the original file (the proxy's audio is
// re-encoded). A newer job or clearing cancels the running one, and a
// cancelled job's result changes nothing. Owned by the player store; it
// reports through its host's setters.
class WaveformLoader : public QObject
{
public:
    // What the loader reads and reports into (the player store).
    class Host
    {
    public:
        virtual QString videoPath() const = 0;
        virtual std::optional<VideoInfo> videoInfo() const = 0;
        virtual void setIsWaveformLoading(bool v) = 0;
        virtual void setWaveformError(const std::optional<QString> &v) = 0;
        virtual void setWaveformSamples(std::optional<WaveformSamples> v) = 0;
        virtual void setWaveVisible(bool visible) = 0;

    protected:
        ~Host() = default;
    };

    // Buckets of one rendered waveform.
    static constexpr int bucketCount = 20000;

    explicit WaveformLoader(Host &store);
    ~WaveformLoader() override;

    void attach(std::shared_ptr<WaveformEngine> engine) { m_engine = std::move(engine); }
    // Starts rendering the open video's waveform; nothing without an engine or a video.
    void load();
    // Cancels the running job; its result changes nothing.
    void cancel() { m_token.cancel(); }
    // Cancels the running job and empties the waveform.
    void clear();

private:
    QCoro::Task<void> run(quint64 job, QString videoPath, double start, double expected, CancellationToken token);

    Host &m_store;
    std::shared_ptr<WaveformEngine> m_engine;
    quint64 m_job = 0;         // newest job
    CancellationToken m_token; // cancels the running job
};
