#pragma once

#include "Foundation/CancellationToken.h"
#include "Models/Video/VideoInfo.h"
#include "Models/Video/WaveformSamples.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class WaveformEngine;

// The waveform of the open video: one render job at a time through the
// waveform engine, always from the original file (the proxy's audio is
// re-encoded). A newer job or clearing cancels the running one, and a
// cancelled job's result changes nothing.
//
// Owned by the player store, on the interface thread. It keeps the waveform
// and whether it is shown, each field with a change signal that fires only on
// a real change; the store hands them on to the views as its own.
class WaveformLoader : public QObject
{
    Q_OBJECT

public:
    // Buckets of one rendered waveform.
    static constexpr int bucketCount = 20000;

    explicit WaveformLoader(QObject *parent = nullptr);
    ~WaveformLoader() override;

    void attach(std::shared_ptr<WaveformEngine> engine) { m_engine = std::move(engine); }

    const std::optional<WaveformSamples> &waveformSamples() const { return m_waveformSamples; }
    bool isWaveformLoading() const { return m_isWaveformLoading; }
    std::optional<QString> waveformError() const { return m_waveformError; }
    bool isWaveVisible() const { return m_isWaveVisible; }

    // Starts rendering the waveform of `videoPath` (the original file), with
    // the audio's start and length from `info`; nothing without an engine or
    // a path.
    void load(const QString &videoPath, const std::optional<VideoInfo> &info);
    // Cancels the running job; its result changes nothing.
    void cancel() { m_token.cancel(); }
    // Cancels the running job and empties the waveform.
    void clear();
    void setWaveVisible(bool visible);

Q_SIGNALS:
    void waveformSamplesChanged();
    void isWaveformLoadingChanged();
    void waveformErrorChanged();
    void isWaveVisibleChanged();

private:
    QCoro::Task<void> run(quint64 job, QString videoPath, double start, double expected, CancellationToken token);

    void setWaveformSamples(std::optional<WaveformSamples> v);
    void setIsWaveformLoading(bool v);
    void setWaveformError(const std::optional<QString> &v);

    std::shared_ptr<WaveformEngine> m_engine;
    quint64 m_job = 0;         // newest job
    CancellationToken m_token; // cancels the running job

    std::optional<WaveformSamples> m_waveformSamples;
    bool m_isWaveformLoading = false;
    std::optional<QString> m_waveformError;
    bool m_isWaveVisible = false;
};
