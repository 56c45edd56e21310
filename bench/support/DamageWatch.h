#pragma once

// What reaches the screen of one X window, as the X server sees it: each time
// the window's contents change (XDamage; drawing within a few milliseconds of
// the drawing before belongs to the same update), one screen update; an
// update that repaints at least half of a given picture area counts as a
// picture shown. Runs on a thread of its own with its own connection to the
// X server, and says how much processor time it took itself, so that a
// benchmark can leave that out of its own figure.
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <QRect>
#include <QRegion>
#include <QtGlobal>

#include <poll.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

class DamageWatch
{
public:
    DamageWatch() = default;
    ~DamageWatch() { stop(); }
    DamageWatch(const DamageWatch &) = delete;
    DamageWatch &operator=(const DamageWatch &) = delete;

    // Starts watching `window` (an X window id); `picture` in its pixels.
    bool start(quint32 window, QRect picture)
    {
        stop();
        m_connection = xcb_connect(nullptr, nullptr);
        if (!m_connection || xcb_connection_has_error(m_connection))
            return false;
        auto *damageVersion = xcb_damage_query_version_reply(
            m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr);
        auto *fixesVersion = xcb_xfixes_query_version_reply(
            m_connection, xcb_xfixes_query_version(m_connection, 5, 0), nullptr);
        const bool available = damageVersion && fixesVersion;
        std::free(damageVersion);
        std::free(fixesVersion);
        const xcb_query_extension_reply_t *extension = xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (!available || !extension || !extension->present)
            return false;
        m_notifyEvent = extension->first_event + XCB_DAMAGE_NOTIFY;
        m_picture = picture;
        m_damage = xcb_generate_id(m_connection);
        m_region = xcb_generate_id(m_connection);
        xcb_xfixes_create_region(m_connection, m_region, 0, nullptr);
        xcb_damage_create(m_connection, m_damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        xcb_flush(m_connection);
        if (pipe(m_wake) != 0)
            return false;
        m_updates = 0;
        m_grouping = false;
        m_pictures = 0;
        m_thread = std::thread([this] { run(); });
        return true;
    }

    void stop()
    {
        if (m_thread.joinable()) {
            const char byte = 0;
            [[maybe_unused]] const auto written = write(m_wake[1], &byte, 1);
            m_thread.join();
        }
        if (m_wake[0] >= 0) {
            close(m_wake[0]);
            close(m_wake[1]);
            m_wake[0] = m_wake[1] = -1;
        }
        if (m_connection) {
            xcb_disconnect(m_connection);
            m_connection = nullptr;
        }
    }

    int updates() const { return m_updates.load(); }
    int pictures() const { return m_pictures.load(); }
    // Processor time the watching thread has taken so far.
    double cpuSeconds() const { return double(m_cpuNanoseconds.load()) / 1e9; }

private:
    void run()
    {
        // Named, so that a benchmark's list of threads shows it apart.
        pthread_setname_np(pthread_self(), "damage watch");
        const int fd = xcb_get_file_descriptor(m_connection);
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        for (;;) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                if ((event->response_type & 0x7f) == m_notifyEvent)
                    takeDamage(reinterpret_cast<const xcb_damage_notify_event_t *>(event)->timestamp);
                std::free(event);
            }
            noteCpu();
            if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) || xcb_connection_has_error(m_connection))
                break;
        }
        noteCpu();
    }

    // Takes the damage back (the next drawing reports again) and looks at
    // what it covered. Drawing the server did within a few milliseconds of the
    // drawing before is the same update: one repaint reaches the server as
    // several requests (a backing store's rectangles, a player's bars and
    // picture).
    void takeDamage(quint32 serverTime)
    {
        xcb_damage_subtract(m_connection, m_damage, XCB_NONE, m_region);
        auto *reply = xcb_xfixes_fetch_region_reply(m_connection, xcb_xfixes_fetch_region(m_connection, m_region),
                                                   nullptr);
        if (!reply)
            return;
        if (!m_grouping || serverTime - m_lastTime > kSameUpdateMs) {
            ++m_updates;
            m_group = QRegion();
            m_groupIsPicture = false;
        }
        m_grouping = true;
        m_lastTime = serverTime;
        const xcb_rectangle_t *rects = xcb_xfixes_fetch_region_rectangles(reply);
        const int count = xcb_xfixes_fetch_region_rectangles_length(reply);
        for (int i = 0; i < count; ++i)
            m_group += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height).intersected(m_picture);
        std::free(reply);
        if (m_groupIsPicture)
            return;
        qint64 covered = 0;
        for (const QRect &r : m_group)
            covered += qint64(r.width()) * r.height();
        if (covered * 2 >= qint64(m_picture.width()) * m_picture.height()) {
            m_groupIsPicture = true;
            ++m_pictures;
        }
    }

    void noteCpu()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        m_cpuNanoseconds = qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    static constexpr quint32 kSameUpdateMs = 4;

    xcb_connection_t *m_connection = nullptr;
    quint8 m_notifyEvent = 0;
    xcb_damage_damage_t m_damage = 0;
    xcb_xfixes_region_t m_region = 0;
    QRect m_picture;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::atomic_int m_updates = 0;
    std::atomic_int m_pictures = 0;
    std::atomic<qint64> m_cpuNanoseconds = 0;
    // The update being gathered: what it covered of the picture so far.
    bool m_grouping = false;
    quint32 m_lastTime = 0;
    QRegion m_group;
    bool m_groupIsPicture = false;
};
