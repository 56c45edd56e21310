#pragma once

#include "Models/KadrelError.h"
#include "Stores/SaveDelayTimer.h"
#include "Stores/Video/VideoStore.h"
#include "support/FakePlayerBackend.h"

#include <QHash>
#include <QTimer>

#include <QCoroTimer>

#include <chrono>
#include <memory>

// Drives the store's scrub finalisation by hand: `fire()` runs the pending call.
class ManualDelayTimer final : public SaveDelayTimer
{
public:
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        lastDelay = delay;
        m_fire = std::move(fire);
        ++starts;
    }
    void stop() override { m_fire = nullptr; }
    bool isActive() const override { return bool(m_fire); }
    // Runs the pending call as if its delay had passed; false when none is pending.
    bool fire()
    {
        if (!m_fire)
            return false;
        auto call = std::exchange(m_fire, nullptr);
        call();
        return true;
    }

    std::chrono::milliseconds lastDelay{0};
    int starts = 0;

private:
    std::function<void()> m_fire;
};

// A prober answering from a table, each answer after its own delay; unknown
// paths fail like ffprobe does. It ignores cancellation on purpose, like a
// probe that is already past its last check.
class ScriptedProbe
{
public:
    struct Answer {
        VideoInfo info;
        int delayMs = 0;
        bool fails = false;
    };

    void set(const QString &path, Answer answer) { m_answers->insert(path, std::move(answer)); }

    VideoStore::VideoProbe probe() const
    {
        auto answers = m_answers;
        return [answers](QString path, CancellationToken) -> QCoro::Task<VideoInfo> {
            const Answer answer = answers->value(path, Answer{VideoInfo{}, 0, true});
            if (answer.delayMs > 0) {
                QTimer timer;
                timer.setSingleShot(true);
                timer.start(answer.delayMs);
                co_await timer;
            }
            if (answer.fails)
                throw KadrelError::ffprobeFailed(QStringLiteral("cannot read ") + path);
            co_return answer.info;
        };
    }

    static VideoInfo info(const QString &path, double duration, int width = 1920, int height = 1080,
                          double frameRate = 25)
    {
        VideoInfo v;
        v.filePath = path;
        v.fileName = path.section(QLatin1Char('/'), -1);
        v.duration = duration;
        v.width = width;
        v.height = height;
        v.frameRate = frameRate;
        v.format = QStringLiteral("mp4");
        return v;
    }

private:
    std::shared_ptr<QHash<QString, Answer>> m_answers = std::make_shared<QHash<QString, Answer>>();
};
