#pragma once

// The set-up every bench of the application's windows shares, in the order it
// must happen: the bench home (the allocator, an X server, folders of its own;
// see WindowBenchHome.h) before the application object, then the application
// with numbers printed the C way and its routine logs quiet, and the tools; and
// the main window as a user has it, over the real player.
#include "Player/MpvPlayerBackend.h"
#include "Platform/ToolLocator.h"
#include "support/WindowBenchHome.h"

#include <QApplication>
#include <QSize>

#include <memory>
#include <optional>

class AppDependencies;
class MpvSoftwareSurface;
class ReadyRootView;
class VideoStore;

class WindowBench
{
public:
    // Before anything else of the program: it may start the program again under an X server.
    WindowBench(int &argc, char **argv);

    const WindowBenchHome &home() const { return m_home; }
    QApplication &application() { return m_application; }
    // ffmpeg and ffprobe as the application finds them; none, after saying so
    // on standard error, when they are missing.
    const std::optional<ToolLocator> &tools() const { return m_tools; }

private:
    WindowBenchHome m_home;
    QApplication m_application;
    std::optional<ToolLocator> m_tools;
};

// The main window: the application's stores over the real player with the
// settings in the bench's home, the ready root view at `size`, shown.
class BenchMainWindow
{
public:
    BenchMainWindow(const ToolLocator &tools, const WindowBenchHome &home, QSize size,
                    MpvPlayerBackend::Options player = {});
    ~BenchMainWindow();

    AppDependencies &dependencies() const { return *m_dependencies; }
    ReadyRootView &root() const { return *m_root; }
    VideoStore *video() const;
    MpvPlayerBackend *player() const { return m_player; }
    // The software surface; none where the picture is drawn with OpenGL.
    MpvSoftwareSurface *surface() const;

    // The video opened, its waveform read and the loads a new video starts done.
    bool isSettled() const;

private:
    MpvPlayerBackend *m_player = nullptr;
    std::unique_ptr<AppDependencies> m_dependencies;
    std::unique_ptr<ReadyRootView> m_root;
};
