/*
 * Brings up the application's main window for a benchmark and tells when its loading has come to
 * rest. WindowBench prepares the process and finds the tools; BenchMainWindow then builds the
 * dependencies, lays the root view over them and pumps events while waiting for it to show.
 */
#include "support/WindowBench.h"

#include "App/AppDependencies.h"
#include "Stores/Video/VideoChangeHandler.h"
#include "Stores/Video/VideoStore.h"
#include "Views/App/ReadyRootView.h"
#include "Views/Video/MpvSoftwareSurface.h"
#include "Views/Video/PlayerView.h"
#include "support/BenchSupport.h"

#include <clocale>

// Constructing QApplication takes up the environment's locale on Unix, so the numeric one is put
// back after it.
WindowBench::WindowBench(int &argc, char **argv) : m_home(argc, argv), m_application(argc, argv)
{
    // The figures print with a decimal point whatever the machine's language.
    std::setlocale(LC_NUMERIC, "C");
    BenchSupport::silenceLogs("com.kadrel.app.*.info=false");
    m_tools = BenchSupport::locateTools();
}

BenchMainWindow::BenchMainWindow(const ToolLocator &tools, const WindowBenchHome &home, QSize size,
                                 MpvPlayerBackend::Options player)
{
    AppDependencies::Options options;
    options.configFolder = home.configFolder();
    options.makePlayerBackend = [this, player] {
        auto backend = std::make_unique<MpvPlayerBackend>(player);
        // Ownership leaves with the returned pointer; this raw one only lets the bench reach the
        // player.
        m_player = backend.get();
        return backend;
    };
    m_dependencies = std::make_unique<AppDependencies>(tools, nullptr, std::move(options));
    m_root = std::make_unique<ReadyRootView>(*m_dependencies);
    m_root->resize(size);
    m_root->show();
    BenchSupport::processEventsUntil([this] { return m_root->isVisible(); }, 5000);
}

// Defined here because the header only forward-declares the owned types. The root view, declared
// last, goes before the dependencies it was built on.
BenchMainWindow::~BenchMainWindow() = default;

VideoStore *BenchMainWindow::video() const
{
    return m_dependencies->videoStore();
}

MpvSoftwareSurface *BenchMainWindow::surface() const
{
    return qobject_cast<MpvSoftwareSurface *>(m_root->playerView()->surface());
}

bool BenchMainWindow::isSettled() const
{
    const VideoStore *store = video();
    return !store->isLoading() && !store->isWaveformLoading()
        && m_dependencies->videoChangeHandler()->pendingLoads() == 0;
}
