#pragma once

#include "Player/PlayerBackend.h"

#include <QList>
#include <QTimer>

#include <optional>

// A player that plays nothing: it records what the store asks of it, and the
// test decides when seeks complete and what the item reports.
class FakePlayerBackend final : public PlayerBackend
{
public:
    struct Seek {
        qint64 ticks = 0;
        SeekTolerance tolerance = SeekTolerance::exact;
        SeekCompletion completion;
        bool completed = false;
    };

    using PlayerBackend::PlayerBackend;

    quint64 replaceCurrentItem(const std::optional<QString> &path) override
    {
        itemPath = path;
        ++replaceCount;
        m_item = path ? ++m_nextItem : 0;
        return m_item;
    }
    quint64 currentItem() const override { return m_item; }
    void play() override { playing = true; }
    void pause() override { playing = false; }
    void setRate(float value) override { rate = value; }
    void setVolume(float value) override { volume = value; }
    void setMuted(bool value) override { muted = value; }
    void setRotation(int degrees) override { rotation = degrees; }
    void seek(qint64 ticks, SeekTolerance tolerance, SeekCompletion completion) override
    {
        seeks.append(Seek{ticks, tolerance, std::move(completion), false});
    }
    bool stepForward(SeekCompletion completion) override
    {
        if (!takesFrameSteps)
            return false;
        frameSteps.append(Seek{0, SeekTolerance::exact, std::move(completion), false});
        return true;
    }
    bool stepBackward(SeekCompletion completion) override
    {
        if (!takesBackSteps)
            return false;
        backSteps.append(Seek{0, SeekTolerance::exact, std::move(completion), false});
        return true;
    }
    double currentTime() const override { return position; }

    // Completes the oldest frame step not completed yet, the player then
    // standing at `landedAt` when it finished; false when there is none.
    bool completeNextFrameStep(bool finished = true, std::optional<double> landedAt = std::nullopt)
    {
        for (auto &step : frameSteps) {
            if (step.completed)
                continue;
            step.completed = true;
            if (finished && landedAt)
                position = *landedAt;
            if (auto done = step.completion)
                done(finished);
            return true;
        }
        return false;
    }

    // Exact seeks recorded so far (fast ones left out).
    QList<Seek> exactSeeks() const
    {
        QList<Seek> out;
        for (const auto &s : seeks)
            if (s.tolerance == SeekTolerance::exact)
                out.append(s);
        return out;
    }
    // Completes every recorded seek not completed yet, oldest first.
    // A completion that seeks again adds a seek that is completed in turn.
    void completeAllSeeks(bool finished = true)
    {
        while (completeNextSeek(finished)) {
        }
    }
    // Completes the oldest outstanding seek; false when there is none.
    bool completeNextSeek(bool finished = true)
    {
        for (int i = 0; i < seeks.size(); ++i) {
            if (seeks[i].completed)
                continue;
            seeks[i].completed = true;
            if (auto done = seeks[i].completion)
                done(finished);
            return true;
        }
        return false;
    }
    void reportStatus(ItemStatus status, double duration = 0, const QString &error = {})
    {
        Q_EMIT itemStatusChanged(m_item, status, duration, error);
    }
    void reportTime(double seconds) { Q_EMIT periodicTime(seconds); }
    void reportEnd() { Q_EMIT playedToEnd(); }
    void reportPictureSize(QSize size, int rotation = 0, std::optional<quint64> item = std::nullopt)
    {
        Q_EMIT pictureSizeKnown(item.value_or(m_item), size, rotation);
    }

    std::optional<QString> itemPath;
    int replaceCount = 0;
    bool playing = false;
    float rate = 1.0f;
    float volume = 1.0f;
    bool muted = false;
    int rotation = 0;
    double position = 0;
    QList<Seek> seeks;
    // Whether stepForward() is taken; a player that cannot step refuses it.
    bool takesFrameSteps = false;
    QList<Seek> frameSteps;
    // The same for stepBackward().
    bool takesBackSteps = false;
    QList<Seek> backSteps;

private:
    quint64 m_item = 0;
    quint64 m_nextItem = 0;
};
