#pragma once

#include "Services/Video/MovShownFrames.h"

#include <QSize>
#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

struct mpv_handle;

// mpv's "on_preloaded" hook, answered through a client of its own on a thread
// of its own. At the hook a file is open and read but no decoder runs yet, so
// mpv answers questions about it at once: its tracks are read here. A file
// that has no render context to draw into yet is held here until one exists
// (mpv could not make its video output without one). A file whose edit list
// hides frames is told here where its shown frames begin and end (mpv's
// "start" and "end" for that file), before any of them is decoded: mpv does
// not honour the demuxer's discard flag and would show them. Nothing of this waits
// for the interface thread, which at start-up is still building the window
// while mpv opens the first file.
class MpvPreloadHook
{
public:
    // What was read of a file at the hook.
    struct OpenedFile {
        qint64 entry = -1; // mpv's playlist entry
        // Video tracks besides cover art; the rest is read only for exactly one.
        int videoTracks = 0;
        double duration = qQNaN();
        int rotation = 0; // clockwise degrees as stored, not yet reduced to 0...359
        QSize size;
        // The video frames an MP4/MOV shows, on mpv's clock for it.
        std::optional<MovShownFrames::Span> shown;
    };

    // An exact seek of mpv shows the first frame at or after this many seconds
    // before its target (its allowance for rounded timestamps).
    static constexpr double exactSeekAllowance = 0.005;
    // How far before its target an exact seek begins decoding, unless a file
    // needs longer (MpvPlayerBackend sets it as "hr-seek-demuxer-offset").
    static constexpr double defaultSeekPreroll = 0.5;

    // `fileRead` is called on the hook's thread, before mpv goes on with the file.
    MpvPreloadHook(mpv_handle *core, std::function<void(qint64 entry)> fileRead);
    // Lets go of a held file and ends the thread; before the core is destroyed.
    ~MpvPreloadHook();

    MpvPreloadHook(const MpvPreloadHook &) = delete;
    MpvPreloadHook &operator=(const MpvPreloadHook &) = delete;

    // Files are held while `hold` is true (no render context yet), the
    // current one and any opened after it; earlier ones go on, for mpv to end.
    void setHolding(bool hold);
    // The playlist entry of the file asked for last; std::nullopt: none (stopped).
    // Without an entry number (an mpv that gives none) every file counts as current.
    void setCurrentEntry(std::optional<qint64> entry);
    enum : qint64 { anyEntry = -1 };
    // Whether a file waits at the hook now.
    bool isHolding() const;

    // What was read at the hook of that entry, if it was the last file read.
    std::optional<OpenedFile> opened(qint64 entry) const;

private:
    void run();
    OpenedFile read(qint64 entry) const;
    // What the file's own index says: which frames it shows, and how far
    // before a target its seeks must begin decoding.
    void readIndex(const QString &path, OpenedFile &opened) const;
    // Has mpv begin and end the file where its shown frames do.
    void keepToShownFrames(const MovShownFrames::Span &shown) const;
    bool holds(qint64 entry) const;

    mpv_handle *m_client = nullptr;
    std::function<void(qint64)> m_fileRead;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    qint64 m_current = anyEntry;
    bool m_stopped = false; // no file asked for
    bool m_ending = false;
    bool m_held = false;
    std::optional<OpenedFile> m_lastRead;
};
