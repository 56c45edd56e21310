/*
 * Keeps an item number and a position in memory; an item is reported playable only when ready() is
 * called.
 */
#pragma once

#include "Player/PlayerBackend.h"

#include <optional>

// A player that plays nothing and finishes every seek at once.
class NullPlayerBackend final : public PlayerBackend
{
public:
    // Two paths in a row give 1, then 2; no path resets to 0, so the next item is 1 again.
    quint64 replaceCurrentItem(const std::optional<QString> &path) override { return m_item = path ? m_item + 1 : 0; }
    quint64 currentItem() const override { return m_item; }
    void play() override {}
    void pause() override {}
    void setRate(float) override {}
    void setVolume(float) override {}
    void setMuted(bool) override {}
    void setRotation(int) override {}
    void seek(qint64 ticks, SeekTolerance, SeekCompletion completion) override
    {
        // 900 ticks become 1.5 seconds, stored before the completion runs so that it can read the
        // new position.
        m_time = double(ticks) / 600.0;
        if (completion)
            completion(true);
    }
    double currentTime() const override { return m_time; }
    void ready(double duration) { Q_EMIT itemStatusChanged(m_item, ItemStatus::readyToPlay, duration, QString()); }

private:
    quint64 m_item = 0;
    double m_time = 0;
};
