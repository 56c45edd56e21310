#pragma once

#include <QString>

#include <optional>

class VideoStore;

// Playing the open video's proxy instead of the original, and back: a proxy
// found beside the video, a freshly made one adopted, and the switches between
// the two, each keeping the playhead where it was. Owned by the player store,
// whose player and fields it changes.
class ProxyPlayback
{
public:
    explicit ProxyPlayback(VideoStore &store) : m_store(store) {}

    // Records a proxy made beside the open video since it was opened.
    void refreshAvailability();
    // A proxy that is not the open video's is only recorded as the end of
    // proxy generation.
    void adopt(const QString &path);
    void switchToOriginal();
    void switchToProxy();

private:
    bool isOpenVideosProxy(const QString &path) const;
    // Plays `path` (paused) in place of what played.
    void switchSource(const QString &path);

    VideoStore &m_store;
};
