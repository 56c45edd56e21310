#pragma once

#include "Stores/Config/ConfigStore.h"
#include "Stores/SaveDelayTimer.h"
#include "support/InMemoryCredentialStore.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// Virtual time for the stores' delayed saves: the delay runs only when the
// test advances the clock.
struct ConfigTestClock {
    std::chrono::milliseconds now{0};
    std::chrono::milliseconds deadline{-1};
    std::chrono::milliseconds lastDelay{0};
    std::function<void()> fire;

    void advance(std::chrono::milliseconds step)
    {
        now += step;
        if (deadline.count() >= 0 && deadline <= now) {
            deadline = std::chrono::milliseconds(-1);
            auto call = std::move(fire);
            fire = nullptr;
            if (call)
                call();
        }
    }
};

class ConfigTestSaveTimer final : public SaveDelayTimer
{
public:
    explicit ConfigTestSaveTimer(std::shared_ptr<ConfigTestClock> clock) : m_clock(std::move(clock)) {}

    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        m_clock->lastDelay = delay;
        m_clock->deadline = m_clock->now + delay;
        m_clock->fire = std::move(fire);
    }
    void stop() override
    {
        m_clock->deadline = std::chrono::milliseconds(-1);
        m_clock->fire = nullptr;
    }
    bool isActive() const override { return m_clock->deadline.count() >= 0; }

private:
    std::shared_ptr<ConfigTestClock> m_clock;
};

// A configuration store in `folder` for tests of what reads the settings: its
// secrets kept in memory, its delayed saves waiting for a clock nobody
// advances, and no appearance applied to the application.
inline std::unique_ptr<ConfigStore> makeQuietConfigStore(const QString &folder)
{
    ConfigStore::Options options;
    options.folder = folder;
    options.credentials = std::make_shared<InMemoryCredentialStore>();
    options.saveTimer = std::make_unique<ConfigTestSaveTimer>(std::make_shared<ConfigTestClock>());
    options.applyAppearance = [](AppearanceMode) {};
    return std::make_unique<ConfigStore>(std::move(options));
}
