#include "Player/MpvPlayerBackend.h"

#include "Foundation/AppLog.h"
#include "Platform/AudioOutputChoice.h"
#include "Player/MpvPreloadHook.h"

#include <mpv/client.h>

#include <QFileInfo>
#include <QMetaObject>
#include <QThread>

#include <cmath>
#include <utility>

namespace {

constexpr quint64 timePosObservation = 1;
constexpr quint64 durationObservation = 2;
constexpr quint64 coreIdleObservation = 3;
constexpr quint64 eofReachedObservation = 4;
constexpr int timeReportInterval = 100; // ms

// How far the position must move for a frame step to have shown the next
// frame: far less than any two frames apart, far more than a time reported
// again for the frame already shown (after a restart) differs by.
constexpr double stepMovement = 1e-4;

// Whether mpv is still finishing a seek; true when it cannot be told.
bool stillSeeking(mpv_handle *mpv)
{
    int seeking = 1;
    return mpv_get_property(mpv, "seeking", MPV_FORMAT_FLAG, &seeking) < 0 || seeking;
}

// Frame-threaded decoding hands out its first picture only once every thread
// has a frame of its own, so each thread adds a frame's wait to opening a file
// and to every seek and frame step. Four keep up with 4K video and open and
// seek far sooner than one per processor (mpv's own default), at less cost.
int decoderThreads()
{
    return qBound(1, QThread::idealThreadCount(), 4);
}

// Degrees clockwise in 0...359, from any whole number of degrees.
int clockwiseDegrees(qint64 degrees)
{
    return int(((degrees % 360) + 360) % 360);
}

// The rotation the open file's video track asks for; 0 when mpv cannot say.
// Waits for mpv's core.
int fileRotationOf(mpv_handle *mpv)
{
    qint64 rotation = 0;
    if (mpv_get_property(mpv, "current-tracks/video/demux-rotation", MPV_FORMAT_INT64, &rotation) < 0)
        rotation = 0;
    return clockwiseDegrees(rotation);
}

void wakeup(void *context)
{
    // Called on one of mpv's threads: only hand over to the interface thread.
    QMetaObject::invokeMethod(static_cast<QObject *>(context), "drainEvents", Qt::QueuedConnection);
}

} // namespace

MpvPlayerBackend::MpvPlayerBackend()
    : MpvPlayerBackend(Options{})
{
}

MpvPlayerBackend::MpvPlayerBackend(Options options, QObject *parent)
    : PlayerBackend(parent)
{
    m_mpv = mpv_create();
    if (!m_mpv) {
        qCCritical(AppLog::video) << "libmpv could not be created (is LC_NUMERIC \"C\"?)";
        return;
    }
    setOption("vo", options.videoOutput);
    m_needsRenderer = options.videoOutput == QLatin1String("libmpv");
    // Settled once for the process rather than found again by mpv on every file.
    const QString audioOutput =
        options.audioOutput.isEmpty() ? AudioOutputChoice::forThisProcess() : options.audioOutput;
    if (!audioOutput.isEmpty())
        setOption("ao", audioOutput);
    setOption("keep-open", QStringLiteral("always"));
    setOption("idle", QStringLiteral("yes"));
    setOption("pause", QStringLiteral("yes"));
    setOption("hr-seek", QStringLiteral("default"));
    // An exact seek starts decoding at the last keyframe at least this long
    // before its target. With open groups of pictures (x265's default, also
    // broadcast H.264 and MPEG-2) the few frames shown just before a keyframe
    // are decoded after it and lean on the group before: started at that
    // keyframe, the decoder drops them and the seek lands on the keyframe,
    // frames past its target. Half a second holds the longest such run at
    // ordinary frame rates; it is what mpv itself takes for its own precise
    // seeks (a step back with frame-back-step).
    setOption("hr-seek-demuxer-offset", QString::number(MpvPreloadHook::defaultSeekPreroll));
    setOption("vd-lavc-threads", QString::number(decoderThreads()));
    setOption("input-default-bindings", QStringLiteral("no"));
    setOption("input-vo-keyboard", QStringLiteral("no"));
    setOption("osc", QStringLiteral("no"));
    setOption("osd-level", QStringLiteral("0"));
    setOption("audio-client-name", QStringLiteral("Kadrel"));
    // Without a working audio device mpv would drop the audio track and hold
    // the picture of the previous file while paused; playing on silently keeps
    // the player whole (the picture, the clock and the seeks).
    setOption("audio-fallback-to-null", QStringLiteral("yes"));
    // Only what the user opened: no playlists, subtitles or config of mpv's own.
    setOption("load-scripts", QStringLiteral("no"));
    setOption("ytdl", QStringLiteral("no"));
    // Nor mpv's built-in scripts: each starts a Lua interpreter while the first file opens.
    setOption("load-stats-overlay", QStringLiteral("no"));
    setOption("load-osd-console", QStringLiteral("no"));
    setOption("load-auto-profiles", QStringLiteral("no"));
    setOption("sub-auto", QStringLiteral("no"));
    setOption("audio-file-auto", QStringLiteral("no"));

    if (mpv_initialize(m_mpv) < 0) {
        qCCritical(AppLog::video) << "libmpv could not be initialised";
        mpv_terminate_destroy(m_mpv);
        m_mpv = nullptr;
        return;
    }
    mpv_observe_property(m_mpv, timePosObservation, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, durationObservation, "duration", MPV_FORMAT_DOUBLE);
    // "core-idle" is true while paused, held at the end (keep-open pauses
    // there), restarting after a seek, or without a file: the times the
    // playhead stands still.
    mpv_observe_property(m_mpv, coreIdleObservation, "core-idle", MPV_FORMAT_FLAG);
    mpv_observe_property(m_mpv, eofReachedObservation, "eof-reached", MPV_FORMAT_FLAG);
    mpv_set_wakeup_callback(m_mpv, wakeup, this);
    // Files are read (and held for a render context) at mpv's "on_preloaded"
    // hook without this thread: the picture's size is reported from here.
    m_preload = std::make_unique<MpvPreloadHook>(m_mpv, [this](qint64 entry) {
        QMetaObject::invokeMethod(this, [this, entry] { reportFileRead(entry); }, Qt::QueuedConnection);
    });
    m_preload->setHolding(m_needsRenderer);

    // Started only while there is something to report; see reportTimeSoon().
    m_timeTimer.setInterval(timeReportInterval);
    m_timeTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_timeTimer, &QTimer::timeout, this, [this] {
        // Pictures stopped coming: the timer keeps its own pace again.
        if (m_timeTimer.interval() != timeReportInterval)
            m_timeTimer.setInterval(timeReportInterval);
        onTimeTick();
    });
}

void MpvPlayerBackend::reportTimeSoon()
{
    // Never restarted while running: a stream of seeks during playback must
    // not hold the regular reports back.
    if (!m_timeTimer.isActive())
        m_timeTimer.start(timeReportInterval);
    else if (m_timeTimer.interval() != timeReportInterval)
        m_timeTimer.start(timeReportInterval); // the last report after a stop comes within a tick
}

void MpvPlayerBackend::reportTimeWithPicture()
{
    if (!m_timeTimer.isActive() || !isAdvancing())
        return;
    // Every second or third picture: about as often as the timer would.
    if (m_sinceReport.isValid() && m_sinceReport.elapsed() < timeReportInterval * 3 / 4)
        return;
    onTimeTick();
    // Pushed back while pictures come, so that it never fires between them.
    if (m_timeTimer.isActive())
        m_timeTimer.start(timeReportInterval * 2);
}

void MpvPlayerBackend::onTimeTick()
{
    // The last tick after a stop or a seek reports where the picture stands,
    // read from mpv then rather than from a change notice that may still be on
    // its way; the timer then rests until playback, a seek or a new item needs
    // it again.
    if (!isAdvancing()) {
        m_timeTimer.stop();
        // Asked without waiting for the answer: while mpv's core is busy (it
        // decodes a file's first picture after the file has loaded) a direct
        // question would hold this thread, and the picture it is about to
        // show, until the core is free. The report follows the answer.
        if (m_mpv && m_loaded) {
            const quint64 request = ++m_timeReadRequests;
            if (mpv_get_property_async(m_mpv, request, "time-pos", MPV_FORMAT_DOUBLE) >= 0) {
                m_pendingTimeRead = request;
                return;
            }
        }
    }
    reportPosition();
}

void MpvPlayerBackend::reportPosition()
{
    m_sinceReport.start();
    if (m_item != 0 && m_loaded && std::isfinite(m_position))
        Q_EMIT periodicTime(m_position);
}

MpvPlayerBackend::~MpvPlayerBackend()
{
    m_timeTimer.stop();
    Q_EMIT aboutToShutDown();
    if (!m_mpv)
        return;
    mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
    // mpv ends only once every client of it has gone.
    m_preload.reset();
    mpv_terminate_destroy(m_mpv);
    m_mpv = nullptr;
}

void MpvPlayerBackend::setOption(const char *name, const QString &value)
{
    const QByteArray bytes = value.toUtf8();
    if (mpv_set_option_string(m_mpv, name, bytes.constData()) < 0)
        qCWarning(AppLog::video) << "mpv option refused:" << name << value;
}

void MpvPlayerBackend::setFlag(const char *name, bool value)
{
    if (!m_mpv)
        return;
    int flag = value ? 1 : 0;
    mpv_set_property_async(m_mpv, 0, name, MPV_FORMAT_FLAG, &flag);
}

void MpvPlayerBackend::setDouble(const char *name, double value)
{
    if (!m_mpv)
        return;
    mpv_set_property_async(m_mpv, 0, name, MPV_FORMAT_DOUBLE, &value);
}

void MpvPlayerBackend::setText(const char *name, const QString &value)
{
    if (!m_mpv)
        return;
    const QByteArray bytes = value.toUtf8();
    const char *data = bytes.constData();
    mpv_set_property_async(m_mpv, 0, name, MPV_FORMAT_STRING, &data);
}

quint64 MpvPlayerBackend::openAhead(const QString &path)
{
    const quint64 item = replaceCurrentItem(path);
    if (item != 0 && m_mpv)
        m_ahead = Ahead{item, QFileInfo(path).absoluteFilePath().toUtf8()};
    return item;
}

quint64 MpvPlayerBackend::replaceCurrentItem(const std::optional<QString> &path)
{
    // An absolute path can never be read as a URL or an option by mpv.
    const QByteArray file = path ? QFileInfo(*path).absoluteFilePath().toUtf8() : QByteArray();
    // The file opened ahead is taken over as it stands, not opened again.
    if (path && m_ahead && m_item == m_ahead->item && file == m_ahead->file) {
        const quint64 item = std::exchange(m_ahead, std::nullopt)->item;
        QMetaObject::invokeMethod(this, [this, item] { repeatReports(item); }, Qt::QueuedConnection);
        return item;
    }
    m_ahead.reset();

    failAllSeeks();
    m_loaded = false;
    m_atEnd = false;
    m_pendingTimeRead = 0;
    m_position = qQNaN();
    m_duration = qQNaN();
    m_shown.reset();
    m_timeTimer.stop();

    if (!path) {
        m_item = 0;
        if (m_mpv) {
            const char *args[] = {"stop", nullptr};
            if (m_preload && m_preload->isHolding()) {
                // mpv waits at the hook and answers at once. Queued instead,
                // the stop could come after a file asked for next (a direct
                // call goes ahead of the queue) and end that one.
                mpv_command(m_mpv, args);
            } else {
                mpv_command_async(m_mpv, 0, args);
            }
            // A file held for a surface goes on now, for mpv to end it.
            if (m_preload)
                m_preload->setCurrentEntry(std::nullopt);
        }
        return 0;
    }

    const quint64 item = ++m_nextItem;
    m_item = item;
    if (!m_mpv) {
        QMetaObject::invokeMethod(
            this,
            [this, item] {
                Q_EMIT itemStatusChanged(item, ItemStatus::failed, qQNaN(), QStringLiteral("libmpv is unavailable"));
            },
            Qt::QueuedConnection);
        return item;
    }
    loadFile(item, file);
    return item;
}

void MpvPlayerBackend::setRendererAttached(bool attached)
{
    m_rendererAttached = attached;
    if (m_preload)
        m_preload->setHolding(m_needsRenderer && !attached);
}

void MpvPlayerBackend::repeatReports(quint64 item)
{
    if (item == 0 || item != m_item)
        return;
    if (m_pictureReport.item == item)
        Q_EMIT pictureSizeKnown(item, m_pictureReport.size, m_pictureReport.rotation);
    if (m_loaded) {
        Q_EMIT itemStatusChanged(item, ItemStatus::readyToPlay, m_duration, QString());
        reportTimeSoon();
    } else if (m_failureReport.first == item) {
        Q_EMIT itemStatusChanged(item, ItemStatus::failed, qQNaN(), m_failureReport.second);
    }
}

void MpvPlayerBackend::loadFile(quint64 item, const QByteArray &file)
{
    const char *args[] = {"loadfile", file.constData(), "replace", nullptr};
    mpv_node result{};
    const int status = mpv_command_ret(m_mpv, args, &result);
    if (status < 0) {
        const QString failure = QString::fromUtf8(mpv_error_string(status));
        QMetaObject::invokeMethod(
            this, [this, item, failure] { Q_EMIT itemStatusChanged(item, ItemStatus::failed, qQNaN(), failure); },
            Qt::QueuedConnection);
        return;
    }
    bool mapped = false;
    qint64 entry = 0;
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i) {
            if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0
                && result.u.list->values[i].format == MPV_FORMAT_INT64) {
                entry = result.u.list->values[i].u.int64;
                m_itemOfEntry.insert(entry, item);
                mapped = true;
            }
        }
    }
    mpv_free_node_contents(&result);
    // Without an entry id the next file mpv starts is this item.
    m_itemAwaitingEntry = mapped ? 0 : item;
    // A file held for a surface is replaced now; it is let go of only after
    // the new one is queued, so that mpv ends it rather than carrying on with it.
    if (m_preload)
        m_preload->setCurrentEntry(mapped ? entry : qint64(MpvPreloadHook::anyEntry));
}

void MpvPlayerBackend::play()
{
    stopFrameStep();
    setFlag("pause", false);
}

void MpvPlayerBackend::pause()
{
    setFlag("pause", true);
    endFrameStep(false);
}

void MpvPlayerBackend::setRate(float rate)
{
    if (std::isfinite(rate) && rate > 0)
        setDouble("speed", double(rate));
}

void MpvPlayerBackend::setVolume(float volume)
{
    if (std::isfinite(volume))
        setDouble("volume", double(std::clamp(volume, 0.0f, 1.0f)) * 100.0);
}

void MpvPlayerBackend::setMuted(bool muted)
{
    setFlag("mute", muted);
}

void MpvPlayerBackend::setRotation(int degrees)
{
    const int normalised = clockwiseDegrees(degrees);
    if (m_surfaceTurnsPicture)
        updatePictureRotation(m_fileRotation, normalised);
    else
        setText("video-rotate", QString::number(normalised));
    m_userRotation = normalised;
}

void MpvPlayerBackend::setSurfaceTurnsPicture(bool turns)
{
    if (turns == m_surfaceTurnsPicture)
        return;
    m_surfaceTurnsPicture = turns;
    // "no" also drops the file's own rotation from what mpv hands the renderer.
    setText("video-rotate", turns ? QStringLiteral("no") : QString::number(m_userRotation));
    if (turns && m_loaded)
        m_fileRotation = fileRotationOf(m_mpv);
    Q_EMIT pictureRotationChanged();
}

void MpvPlayerBackend::updatePictureRotation(int fileRotation, int userRotation)
{
    const int before = pictureRotation();
    m_fileRotation = fileRotation;
    m_userRotation = userRotation;
    if (pictureRotation() != before)
        Q_EMIT pictureRotationChanged();
}

void MpvPlayerBackend::completeLater(SeekCompletion completion, bool finished)
{
    if (!completion)
        return;
    QMetaObject::invokeMethod(
        this, [completion = std::move(completion), finished] { completion(finished); }, Qt::QueuedConnection);
}

void MpvPlayerBackend::seek(qint64 ticks, SeekTolerance tolerance, SeekCompletion completion)
{
    if (!m_mpv || m_item == 0) {
        completeLater(std::move(completion), false);
        return;
    }
    if (!m_loaded) {
        // mpv cannot seek a file it has not opened yet: keep the latest target.
        if (m_deferredSeek)
            completeLater(std::move(m_deferredSeek->completion), false);
        m_deferredSeek = DeferredSeek{ticks, tolerance, std::move(completion)};
        return;
    }
    issueSeek(ticks, tolerance, std::move(completion));
}

bool MpvPlayerBackend::stepForward(SeekCompletion completion)
{
    // Only from a frame that stands still, with nothing on its way that
    // would move it, and where it stands known: the step is done when the
    // position moves on from there.
    if (!m_mpv || m_item == 0 || !m_loaded || isAdvancing() || m_atEnd || m_frameStep || !m_seeks.isEmpty()
        || m_deferredSeek || !std::isfinite(m_position))
        return false;
    // A seek mpv still finishes (seeks that came quickly, reported done at
    // the first restart) drops a frame step asked for meanwhile: it would
    // never move, and never be done. Such a press is an exact seek instead.
    if (stillSeeking(m_mpv))
        return false;
    const quint64 command = m_nextSeekId++;
    const char *args[] = {"frame-step", nullptr};
    if (mpv_command_async(m_mpv, command, args) < 0)
        return false;
    m_frameStep = FrameStep{command, m_position, std::move(completion)};
    return true;
}

bool MpvPlayerBackend::stepBackward(SeekCompletion completion)
{
    if (!m_mpv || m_item == 0 || !m_loaded || isAdvancing() || m_frameStep || !m_seeks.isEmpty() || m_deferredSeek
        || !std::isfinite(m_position))
        return false;
    // Before the first frame shown are only frames the file hides.
    if (m_shown && m_shown->hidesBefore && m_position < m_shown->start + MpvPreloadHook::exactSeekAllowance)
        return false;
    // mpv takes a back step asked for while it still finishes a seek (an
    // exact one decodes on to its target) as done, yet does nothing; the
    // next restart, that seek's own, would then complete it where the
    // picture stands. Such a press is an exact seek instead.
    if (stillSeeking(m_mpv))
        return false;
    const quint64 id = m_nextSeekId++;
    m_seeks.insert(id, PendingSeek{std::move(completion), false});
    const char *args[] = {"frame-back-step", nullptr};
    if (mpv_command_async(m_mpv, id, args) < 0) {
        m_seeks.remove(id);
        return false;
    }
    return true;
}

void MpvPlayerBackend::setSeekPreroll(double seconds)
{
    if (!m_mpv || m_item == 0 || !std::isfinite(seconds))
        return;
    // For this file only: mpv restores its own when the file ends.
    const double preroll = std::max(seconds, MpvPreloadHook::defaultSeekPreroll);
    setText("file-local-options/hr-seek-demuxer-offset", QString::number(preroll, 'f', 3));
}

void MpvPlayerBackend::endFrameStep(bool finished)
{
    if (!m_frameStep)
        return;
    SeekCompletion completion = std::exchange(m_frameStep, std::nullopt)->completion;
    completeLater(std::move(completion), finished);
    // The position moved: it is reported once, as after a seek.
    if (finished)
        reportTimeSoon();
}

void MpvPlayerBackend::stopFrameStep()
{
    if (!m_frameStep)
        return;
    // Pausing drops mpv's count of frames still to step.
    setFlag("pause", true);
    endFrameStep(false);
}

void MpvPlayerBackend::issueSeek(qint64 ticks, SeekTolerance tolerance, SeekCompletion completion)
{
    stopFrameStep();
    double seconds = double(ticks) / double(timescale);
    if (m_shown && m_shown->hidesBefore) {
        // The keyframe before a time earlier than the first keyframe shown
        // is hidden: such a seek decodes on from it instead. An exact seek
        // to the first frame or before it would show one of the hidden
        // frames just before it (see MpvPreloadHook::exactSeekAllowance).
        if (seconds < m_shown->firstShownKeyframe)
            tolerance = SeekTolerance::exact;
        if (tolerance == SeekTolerance::exact)
            seconds = std::max(seconds, m_shown->start + MpvPreloadHook::exactSeekAllowance);
    }
    const QByteArray target = QString::number(seconds, 'f', 9).toLatin1();
    const char *flags = tolerance == SeekTolerance::exact ? "absolute+exact" : "absolute+keyframes";
    const char *args[] = {"seek", target.constData(), flags, nullptr};
    if (tolerance == SeekTolerance::exact)
        ++m_exactSeekCount;

    quint64 id = 0;
    if (completion) {
        id = m_nextSeekId++;
        m_seeks.insert(id, PendingSeek{std::move(completion), false});
    }
    const int status = mpv_command_async(m_mpv, id, args);
    if (status < 0 && id != 0)
        completeLater(m_seeks.take(id).completion, false);
}

void MpvPlayerBackend::reportFileRead(qint64 entry)
{
    const quint64 item = m_itemOfEntry.value(entry, 0);
    if (item == 0 || item != m_item || m_pictureReport.item == item || !m_preload)
        return;
    const std::optional<MpvPreloadHook::OpenedFile> opened = m_preload->opened(entry);
    if (!opened || opened->videoTracks != 1 || opened->size.isEmpty())
        return;
    m_pictureReport = PictureReport{item, opened->size, clockwiseDegrees(opened->rotation)};
    Q_EMIT pictureSizeKnown(item, m_pictureReport.size, m_pictureReport.rotation);
}

void MpvPlayerBackend::failAllSeeks()
{
    endFrameStep(false);
    const auto seeks = std::exchange(m_seeks, {});
    for (const auto &seek : seeks)
        completeLater(seek.completion, false);
    if (m_deferredSeek) {
        completeLater(std::move(m_deferredSeek->completion), false);
        m_deferredSeek.reset();
    }
}

void MpvPlayerBackend::drainEvents()
{
    while (m_mpv) {
        mpv_event *event = mpv_wait_event(m_mpv, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void MpvPlayerBackend::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *property = static_cast<const mpv_event_property *>(event.data);
        const bool hasValue = property->format == MPV_FORMAT_DOUBLE && property->data;
        const double value = hasValue ? *static_cast<const double *>(property->data) : qQNaN();
        if (event.reply_userdata == timePosObservation) {
            m_position = value;
            if (m_frameStep && std::isfinite(value) && value > m_frameStep->from + stepMovement)
                endFrameStep(true);
        } else if (event.reply_userdata == durationObservation) {
            m_duration = value;
        } else if (event.reply_userdata == eofReachedObservation) {
            const bool atEnd = property->format == MPV_FORMAT_FLAG && property->data
                && *static_cast<const int *>(property->data) != 0;
            m_atEnd = atEnd;
            // No frame followed the one stepped from.
            if (atEnd)
                endFrameStep(false);
            if (atEnd && m_loaded)
                Q_EMIT playedToEnd();
        } else if (event.reply_userdata == coreIdleObservation) {
            const bool idle = property->format != MPV_FORMAT_FLAG || !property->data
                || *static_cast<const int *>(property->data) != 0;
            if (idle == m_coreIdle)
                break;
            m_coreIdle = idle;
            // Starting: the regular reports begin. Stopping: the running
            // timer gives one last report where the picture stopped.
            if (isAdvancing())
                reportTimeSoon();
        }
        break;
    }
    case MPV_EVENT_START_FILE: {
        const auto *start = static_cast<const mpv_event_start_file *>(event.data);
        m_startedEntry = start->playlist_entry_id;
        if (m_itemAwaitingEntry != 0 && !m_itemOfEntry.contains(m_startedEntry)) {
            m_itemOfEntry.insert(m_startedEntry, m_itemAwaitingEntry);
            m_itemAwaitingEntry = 0;
        }
        break;
    }
    case MPV_EVENT_FILE_LOADED: {
        const quint64 item = m_itemOfEntry.value(m_startedEntry, 0);
        if (item == 0 || item != m_item)
            break;
        m_loaded = true;
        double duration = qQNaN();
        int fileRotation = 0;
        const std::optional<MpvPreloadHook::OpenedFile> opened =
            m_preload ? m_preload->opened(m_startedEntry) : std::nullopt;
        m_shown = opened ? opened->shown : std::nullopt;
        if (opened && opened->videoTracks == 1) {
            duration = opened->duration;
            // The item ends with the last frame shown, not with frames
            // after it that only decoding needs.
            if (m_shown && m_shown->hidesAfter && !(duration <= m_shown->end))
                duration = m_shown->end;
            fileRotation = clockwiseDegrees(opened->rotation);
            // The size comes first, even when its own report is still on its way.
            reportFileRead(m_startedEntry);
        } else {
            // Not read at the hook (a file with several video tracks): asked
            // now, which waits for the core.
            if (mpv_get_property(m_mpv, "duration", MPV_FORMAT_DOUBLE, &duration) < 0)
                duration = qQNaN();
            fileRotation = fileRotationOf(m_mpv);
        }
        m_duration = duration;
        if (m_surfaceTurnsPicture)
            updatePictureRotation(fileRotation, m_userRotation);
        if (m_deferredSeek) {
            DeferredSeek deferred = std::move(*m_deferredSeek);
            m_deferredSeek.reset();
            issueSeek(deferred.ticks, deferred.tolerance, std::move(deferred.completion));
        }
        Q_EMIT itemStatusChanged(item, ItemStatus::readyToPlay, duration, QString());
        reportTimeSoon();
        break;
    }
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        const quint64 item = m_itemOfEntry.take(end->playlist_entry_id);
        if (item == 0 || item != m_item)
            break;
        m_loaded = false;
        m_timeTimer.stop();
        failAllSeeks();
        if (end->reason == MPV_END_FILE_REASON_ERROR) {
            const QString error = QString::fromUtf8(mpv_error_string(end->error));
            m_failureReport = {item, error};
            Q_EMIT itemStatusChanged(item, ItemStatus::failed, qQNaN(), error);
        }
        break;
    }
    case MPV_EVENT_GET_PROPERTY_REPLY: {
        // Only the answer to the last question about the position of this
        // item counts; one asked before a seek or another item is dropped.
        if (event.reply_userdata == 0 || event.reply_userdata != m_pendingTimeRead)
            break;
        m_pendingTimeRead = 0;
        const auto *property = static_cast<const mpv_event_property *>(event.data);
        if (event.error >= 0 && property && property->format == MPV_FORMAT_DOUBLE && property->data)
            m_position = *static_cast<const double *>(property->data);
        reportPosition();
        break;
    }
    case MPV_EVENT_COMMAND_REPLY: {
        if (event.reply_userdata == 0)
            break;
        if (m_frameStep && event.reply_userdata == m_frameStep->command) {
            if (event.error < 0)
                endFrameStep(false);
            break;
        }
        auto it = m_seeks.find(event.reply_userdata);
        if (it == m_seeks.end())
            break;
        if (event.error < 0)
            completeLater(m_seeks.take(event.reply_userdata).completion, false);
        else
            it->accepted = true;
        break;
    }
    case MPV_EVENT_PLAYBACK_RESTART: {
        // The position jumped: report it once even while paused.
        reportTimeSoon();
        Q_EMIT pictureRestarted();
        // The seeks mpv has taken are done (it merges seeks that come quickly).
        for (auto it = m_seeks.begin(); it != m_seeks.end();) {
            if (it->accepted) {
                completeLater(std::move(it->completion), true);
                it = m_seeks.erase(it);
            } else {
                ++it;
            }
        }
        break;
    }
    case MPV_EVENT_SHUTDOWN:
        failAllSeeks();
        break;
    default:
        break;
    }
}
