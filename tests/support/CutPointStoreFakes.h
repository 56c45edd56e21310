/*
 * Gives a test direct control over the surroundings of the stores: answers come from public
 * fields, and requests are kept in lists and counters for later checks. Time is shared state,
 * since the save timer writes its deadline and callback into a clock that the recording repository
 * can read to stamp its saves. A delayed save therefore starts inside the clock's advance, with
 * the time standing at the moment it was due. Saves and loads still pass through the real
 * repository. The recognition fake can hold back a video switch until the test confirms or
 * dismisses it.
 */
#pragma once

// Fakes of the stores and services the cut-point and project stores talk to.

#include "Models/Segment/ProjectData.h"
#include "Services/ProjectRepository.h"
#include "Stores/Config/ExportPresetSource.h"
#include "Stores/Config/FileHistoryAccess.h"
#include "Stores/Config/PresetLookup.h"
#include "Stores/SaveDelayTimer.h"
#include "Stores/Segment/CutPointPlayback.h"
#include "Stores/Segment/PointsOfInterestHolder.h"
#include "Stores/Subtitle/RecognitionCancelGate.h"
#include "Stores/Video/VideoOpening.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>

class FakePlayback : public QObject, public CutPointPlayback
{
public:
    QString path;
    double time = 0;
    double length = 0;
    bool playing = false;
    std::optional<VideoInfo> info;
    QList<double> seeks;
    int pauseCalls = 0;

    QString videoPath() const override { return path; }
    double currentTime() const override { return time; }
    double duration() const override { return length; }
    std::optional<VideoInfo> videoInfo() const override { return info; }
    // The call is counted even when playback is already paused, but the position moves only if it
    // was playing. A test can thus tell a repeated pause from one that had an effect.
    void pauseAndSeek(double seconds) override
    {
        ++pauseCalls;
        if (!playing)
            return;
        playing = false;
        seekTo(seconds);
    }
    void seekTo(double seconds) override
    {
        // The position is held within the video while the list keeps the raw request: with a
        // length of 100, seeking to 120 leaves time at 100 and appends 120. The length must not be
        // negative, as std::clamp needs ordered bounds.
        time = std::clamp(seconds, 0.0, length);
        seeks.append(seconds);
    }
};

// A delay driven by hand: time only moves through advance().
struct VirtualClock {
    qint64 nowMs = 0;
    // A negative value means that no delay is pending.
    qint64 deadlineMs = -1;
    std::function<void()> fire;

    // Runs every deadline up to the target, including those set by the callbacks on the way. From
    // 0 with a deadline at 500, advance(1200) fires at 500; if that callback starts another delay
    // of 500, it fires at 1000, and the clock ends at 1200.
    void advance(qint64 ms)
    {
        const qint64 target = nowMs + ms;
        while (deadlineMs >= 0 && deadlineMs <= target) {
            // The clock stops at the due time before the callback runs, so a save records when it
            // was due rather than the end of the whole step, and a delay started there counts from
            // that moment.
            nowMs = deadlineMs;
            deadlineMs = -1;
            // Taken out and cleared before the call, so that a callback which starts the timer
            // again stores its successor without replacing the function still running or having it
            // wiped afterwards.
            auto f = std::move(fire);
            fire = nullptr;
            if (f)
                f();
        }
        nowMs = target;
    }
};

// Holds no state but the clock, so timers that share a clock also share its single deadline:
// starting one replaces whatever was pending.
class VirtualSaveDelayTimer : public SaveDelayTimer
{
public:
    explicit VirtualSaveDelayTimer(std::shared_ptr<VirtualClock> clock) : m_clock(std::move(clock)) {}
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        m_clock->deadlineMs = m_clock->nowMs + delay.count();
        m_clock->fire = std::move(fire);
    }
    void stop() override
    {
        m_clock->deadlineMs = -1;
        m_clock->fire = nullptr;
    }
    bool isActive() const override { return m_clock->deadlineMs >= 0; }

private:
    std::shared_ptr<VirtualClock> m_clock;
};

// The real repository, with every save recorded (and the virtual time it began at).
class RecordingRepository : public ProjectRepository
{
public:
    struct Write {
        ProjectData record;
        QString videoPath;
        // Stays -1 when the repository was given no clock.
        qint64 atMs = -1;
    };
    std::shared_ptr<VirtualClock> clock;
    QList<Write> writes;
    int finished = 0;
    int loads = 0;

    QCoro::Task<void> save(ProjectData project, QString videoPath) override
    {
        // Recorded before the real save begins, so a save that fails still leaves its entry. The
        // arguments are copied here because the next step moves them away.
        writes.append({project, videoPath, clock ? clock->nowMs : -1});
        try {
            auto saving = ProjectRepository::save(std::move(project), std::move(videoPath));
            co_await std::move(saving);
        } catch (...) {
            // Failed saves count as finished too. Waiting until finished equals the number of
            // writes would otherwise never end after an error.
            ++finished;
            throw;
        }
        ++finished;
    }
    QCoro::Task<std::optional<ProjectData>> load(QString videoPath) override
    {
        ++loads;
        auto loading = ProjectRepository::load(std::move(videoPath));
        co_return co_await std::move(loading);
    }
};

class FakePointsOfInterest : public QObject, public PointsOfInterestHolder
{
public:
    QList<qint64> points;
    QList<qint64> subtitlePointsOfInterest() const override { return points; }
    void setSubtitlePointsOfInterest(const QList<qint64> &indices) override { points = indices; }
};

class FakePresets : public QObject, public PresetLookup
{
public:
    QMap<QString, UserPreset> presets;
    std::optional<QString> defaultUserId;
    std::optional<QString> defaultBuiltInId;
    // What a user preset's settings carry besides its identity.
    QMap<QString, ExportCodec> codecs;

    std::optional<UserPreset> userPreset(const QString &presetId) const override
    {
        if (presets.contains(presetId))
            return presets.value(presetId);
        return std::nullopt;
    }
    // A default id that is missing from the presets gives no preset, the same as having no
    // default.
    std::optional<UserPreset> defaultPreset() const override
    {
        return defaultUserId ? userPreset(*defaultUserId) : std::nullopt;
    }
    std::optional<QString> defaultBuiltInPresetId() const override { return defaultBuiltInId; }
    // Ignores the video information and the flag, so the result depends only on the preset and on
    // codecs; a preset without an entry there gets H.264.
    std::optional<SegmentExportSettings> userPresetToSegmentExportSettings(const QString &presetId,
                                                                           const std::optional<VideoInfo> &,
                                                                           bool) const override
    {
        const auto preset = userPreset(presetId);
        if (!preset)
            return std::nullopt;
        SegmentExportSettings s;
        s.type = ExportType::userPreset;
        s.presetId = preset->id;
        s.presetNameSnapshot = preset->name;
        s.codec = codecs.value(presetId, ExportCodec::h264);
        s.paramVersion = 2;
        return s;
    }
};

class FakeExportPresetSource : public QObject, public ExportPresetSource
{
public:
    QStringList builtIns{QStringLiteral("kadrel.builtin.p01"), QStringLiteral("kadrel.builtin.p02")};
    // While set, buildPresetExportParams gives nothing for any type, not just for master.
    bool failMaster = false;

    bool hasBuiltInPreset(const QString &presetId) const override { return builtIns.contains(presetId); }
    std::optional<SegmentExportSettings> buildBuiltInPresetExportParams(const QString &presetId,
                                                                        const std::optional<VideoInfo> &) const override
    {
        if (!hasBuiltInPreset(presetId))
            return std::nullopt;
        SegmentExportSettings s;
        s.type = ExportType::builtinPreset;
        s.presetId = presetId;
        s.paramVersion = 2;
        return s;
    }
    std::optional<SegmentExportSettings> buildPresetExportParams(ExportType type,
                                                                 const std::optional<VideoInfo> &) const override
    {
        if (failMaster || !ExportTypes::isStreamOrSpecialExport(type))
            return std::nullopt;
        SegmentExportSettings s;
        s.type = type;
        s.paramVersion = 2;
        return s;
    }
};

class FakeVideoOpening : public QObject, public VideoOpening
{
public:
    QStringList loaded;
    bool opens = true; // whether every load opens its file or fails
    // The path is recorded whether or not the load succeeds. Nothing is awaited, so the outcome is
    // ready without any turn of the event loop.
    QCoro::Task<VideoLoadOutcome> loadVideo(QString path) override
    {
        loaded.append(path);
        co_return opens ? VideoLoadOutcome::opened : VideoLoadOutcome::failed;
    }
    QList<QPair<QString, QString>> refused; // path, reason
    void refuseToOpen(QString path, QString reason) override { refused.append({path, reason}); }
};

class FakeFileHistory : public QObject, public FileHistoryAccess
{
public:
    QList<Entry> entries;
    QList<Entry> fileHistory() const override { return entries; }
    void addFileHistory(const QString &filePath, const QString &fileName) override
    {
        // Removing the old entry first makes a reopened file move to the front instead of
        // appearing twice. With 20 entries, a new path makes 21 and the oldest is dropped, while a
        // known path leaves the count at 20.
        entries.removeIf([&](const Entry &e) { return e.filePath == filePath; });
        entries.prepend({filePath, fileName, QDateTime::currentDateTimeUtc()});
        while (entries.size() > 20)
            entries.removeLast();
    }
    void removeFromHistory(int index) override
    {
        if (index >= 0 && index < entries.size())
            entries.removeAt(index);
    }
    void clearFileHistory() override { entries.clear(); }
};

class FakeRecognition : public QObject, public RecognitionCancelGate
{
public:
    bool recognizing = false;
    bool stopsAtOnce = false;
    std::function<void()> keptFollowUp;
    int dismissCalls = 0;

    bool isRecognizing() const override { return recognizing; }
    // Returns true when the follow-up has already run, which happens if nothing is being
    // recognized or stopsAtOnce is set. Otherwise it keeps the follow-up for confirm and returns
    // false, with recognition still running. A second request replaces the one kept.
    bool requestCancelForVideoSwitch(std::function<void()> followUp) override
    {
        if (!recognizing || stopsAtOnce) {
            recognizing = false;
            followUp();
            return true;
        }
        keptFollowUp = std::move(followUp);
        return false;
    }
    void confirm()
    {
        // Cleared before the follow-up runs, so a new switch requested from inside it goes through
        // at once instead of being held again.
        recognizing = false;
        auto f = std::move(keptFollowUp);
        keptFollowUp = nullptr;
        if (f)
            f();
    }
    // Drops the kept follow-up but leaves recognition running, so a later confirm stops it without
    // switching.
    void dismissPendingCancel() override
    {
        ++dismissCalls;
        keptFollowUp = nullptr;
    }
};
