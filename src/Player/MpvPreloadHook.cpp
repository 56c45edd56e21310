#include "Player/MpvPreloadHook.h"

#include "Services/MovIndexCache.h"
#include "Services/Video/MovVideoTrack.h"

#include <mpv/client.h>

#include <QByteArray>

namespace {

constexpr quint64 kPreloaded = 1;

const mpv_node *field(const mpv_node &map, const char *key)
{
    if (map.format != MPV_FORMAT_NODE_MAP)
        return nullptr;
    for (int i = 0; i < map.u.list->num; ++i)
        if (qstrcmp(map.u.list->keys[i], key) == 0)
            return &map.u.list->values[i];
    return nullptr;
}

qint64 integer(const mpv_node &map, const char *key)
{
    const mpv_node *value = field(map, key);
    return value && value->format == MPV_FORMAT_INT64 ? value->u.int64 : 0;
}

} // namespace

MpvPreloadHook::MpvPreloadHook(mpv_handle *core, std::function<void(qint64)> fileRead)
    : m_fileRead(std::move(fileRead))
{
    if (!core)
        return;
    m_client = mpv_create_client(core, "preload");
    if (!m_client)
        return;
    if (mpv_hook_add(m_client, kPreloaded, "on_preloaded", 0) < 0) {
        mpv_destroy(m_client);
        m_client = nullptr;
        return;
    }
    m_thread = std::thread([this] { run(); });
}

MpvPreloadHook::~MpvPreloadHook()
{
    if (!m_client)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    mpv_wakeup(m_client);
    m_thread.join();
    mpv_destroy(m_client);
}

void MpvPreloadHook::setHolding(bool hold)
{
    {
        std::lock_guard lock(m_mutex);
        m_holding = hold;
    }
    m_changed.notify_all();
}

void MpvPreloadHook::setCurrentEntry(std::optional<qint64> entry)
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = !entry;
        if (entry)
            m_current = *entry;
    }
    m_changed.notify_all();
}

bool MpvPreloadHook::isHolding() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

std::optional<MpvPreloadHook::OpenedFile> MpvPreloadHook::opened(qint64 entry) const
{
    std::lock_guard lock(m_mutex);
    if (m_lastRead && m_lastRead->entry == entry)
        return m_lastRead;
    return std::nullopt;
}

bool MpvPreloadHook::holds(qint64 entry) const
{
    // Entry numbers only grow: a lower one was replaced and goes on to be ended.
    return m_holding && !m_stopped && !m_ending && (m_current == anyEntry || entry >= m_current);
}

void MpvPreloadHook::run()
{
    qint64 started = -1;
    for (;;) {
        mpv_event *event = mpv_wait_event(m_client, -1);
        if (event->event_id == MPV_EVENT_SHUTDOWN)
            return;
        {
            std::lock_guard lock(m_mutex);
            if (m_ending)
                return;
        }
        if (event->event_id == MPV_EVENT_START_FILE) {
            started = static_cast<const mpv_event_start_file *>(event->data)->playlist_entry_id;
            continue;
        }
        if (event->event_id != MPV_EVENT_HOOK || event->reply_userdata != kPreloaded)
            continue;
        const quint64 hook = static_cast<const mpv_event_hook *>(event->data)->id;
        const OpenedFile opened = read(started);
        {
            std::lock_guard lock(m_mutex);
            m_lastRead = opened;
        }
        if (m_fileRead)
            m_fileRead(opened.entry);
        {
            std::unique_lock lock(m_mutex);
            m_held = holds(opened.entry);
            m_changed.wait(lock, [this, &opened] { return !holds(opened.entry); });
            m_held = false;
        }
        // mpv waits for every hook to be continued, whatever became of the file.
        mpv_hook_continue(m_client, hook);
    }
}

MpvPreloadHook::OpenedFile MpvPreloadHook::read(qint64 entry) const
{
    OpenedFile opened;
    opened.entry = entry;
    mpv_node tracks{};
    if (mpv_get_property(m_client, "track-list", MPV_FORMAT_NODE, &tracks) < 0)
        return opened;
    // The tracks are not chosen yet; a file with one video track (besides
    // cover art) can only play that one.
    const mpv_node *video = nullptr;
    if (tracks.format == MPV_FORMAT_NODE_ARRAY) {
        for (int i = 0; i < tracks.u.list->num; ++i) {
            const mpv_node &track = tracks.u.list->values[i];
            const mpv_node *type = field(track, "type");
            const mpv_node *coverArt = field(track, "albumart");
            if (!type || type->format != MPV_FORMAT_STRING || qstrcmp(type->u.string, "video") != 0)
                continue;
            if (coverArt && coverArt->format == MPV_FORMAT_FLAG && coverArt->u.flag)
                continue;
            ++opened.videoTracks;
            video = &track;
        }
    }
    if (opened.videoTracks == 1) {
        double duration = qQNaN();
        if (mpv_get_property(m_client, "duration", MPV_FORMAT_DOUBLE, &duration) >= 0)
            opened.duration = duration;
        opened.rotation = int(integer(*video, "demux-rotation"));
        opened.size = QSize(int(integer(*video, "demux-w")), int(integer(*video, "demux-h")));
    }
    mpv_free_node_contents(&tracks);
    if (char *path = mpv_get_property_string(m_client, "path")) {
        readIndex(QString::fromUtf8(path), opened);
        mpv_free(path);
    }
    return opened;
}

void MpvPreloadHook::readIndex(const QString &path, OpenedFile &opened) const
{
    // The one read of the index that the open check and the frame list are
    // given too, its video track walked.
    const std::shared_ptr<const MovIndexCache::Index> index = MovIndexCache::read(path);
    if (!index || !index->video)
        return;
    opened.shown = MovShownFrames::fromTrack(*index->video);
    if (opened.shown)
        keepToShownFrames(*opened.shown);
    // A file whose keyframes do not all decode on their own (recovery points
    // of an intra refresh, pictures that lean on others) is sought from far
    // enough before each target for its picture there to be whole. Only the
    // differences of times count: the timeline's 0 does not matter here.
    if (const std::optional<MovVideoTrack> track =
            MovVideoTrack::fromTrack(path, index->file.fileSize, *index->video, 0)) {
        const double preroll = track->seekPreroll();
        if (preroll > defaultSeekPreroll) {
            const QByteArray offset = QByteArray::number(preroll + 0.25, 'f', 3);
            mpv_set_property_string(m_client, "file-local-options/hr-seek-demuxer-offset", offset.constData());
        }
    }
}

void MpvPreloadHook::keepToShownFrames(const MovShownFrames::Span &shown) const
{
    // Set for this file only: mpv restores both when it ends. The start is an
    // exact seek before the first picture, which shows the first frame at or
    // after a few milliseconds before its target (mpv's allowance for
    // rounded timestamps): aimed that far past the start, it shows none of
    // the frames before it. A frame at or after the end is never shown, by
    // the same rule as the edit list's.
    if (shown.hidesBefore) {
        const QByteArray start = QByteArray::number(shown.start + exactSeekAllowance, 'f', 9);
        mpv_set_property_string(m_client, "file-local-options/start", start.constData());
    }
    if (shown.hidesAfter) {
        const QByteArray end = QByteArray::number(shown.end, 'f', 9);
        mpv_set_property_string(m_client, "file-local-options/end", end.constData());
    }
}
