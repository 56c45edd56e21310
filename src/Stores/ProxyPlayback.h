#pragma once

#include <QString>

#include <optional>

class PlayerBackend;

// Playing the open video's proxy instead of the original, and back: a proxy
// found beside the video, a freshly made one adopted, and the switches between
// the two, each keeping the playhead where it was. Owned by the player store;
// it changes the store's fields through its host's setters.
class ProxyPlayback
{
public:
    // What the switches read and change (the player store).
    class Host
    {
    public:
        virtual QString videoPath() const = 0;
        virtual double currentTime() const = 0;
        virtual bool isUsingProxy() const = 0;
        virtual std::optional<QString> proxyVideoPath() const = 0;
        virtual PlayerBackend &playerBackend() = 0;
        // Opens `path` in the player as the item the store observes.
        virtual void installItem(const QString &path) = 0;
        virtual void applyVolume() = 0;
        virtual void syncThumbnailSource() = 0;
        virtual void seekTo(double seconds) = 0;
        virtual void setIsPlaying(bool v) = 0;
        virtual void setIsUsingProxy(bool v) = 0;
        virtual void setIsGeneratingProxy(bool v) = 0;
        virtual void setProxyVideoPath(const std::optional<QString> &v) = 0;

    protected:
        ~Host() = default;
    };

    explicit ProxyPlayback(Host &store) : m_store(store) {}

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

    Host &m_store;
};
