#include "App/AppBootstrap.h"

#include "App/AppDependencies.h"
#include "Foundation/AppLog.h"
#include "Localization/L10nKeys/App.h"
#include "Localization/L10nRuntime.h"
#include "Platform/ToolLocator.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

AppBootstrap::AppBootstrap(CheckFunction check, DependenciesFactory factory, QObject *parent)
    : QObject(parent)
    , m_check(std::move(check))
    , m_factory(std::move(factory))
{
}

AppBootstrap::~AppBootstrap()
{
    *m_alive = false;
}

AppBootstrap::CheckFunction AppBootstrap::systemCheck()
{
    // The context is read here, on the interface thread; the search itself runs on a worker.
    ToolLocator::SearchContext context = ToolLocator::SearchContext::current();
    // The version probe runs beside building the window and opening the first
    // video (see run()), not before them.
    context.deferVersionCheck = true;
    return [context](const std::optional<QString> &toolsDirectory) {
        return ToolLocator::check(toolsDirectory, true, context);
    };
}

namespace {

QFuture<ToolLocatorCheck> startSearch(AppBootstrap::CheckFunction search, std::optional<QString> stored)
{
    return QtConcurrent::run([search = std::move(search), stored = std::move(stored)] { return search(stored); });
}

QFuture<std::optional<ToolVersionWarning>> startVersionProbe(std::function<std::optional<ToolVersionWarning>()> probe)
{
    return QtConcurrent::run([probe = std::move(probe)]() -> std::optional<ToolVersionWarning> {
        try {
            return probe();
        } catch (...) {
            // A probe that fails says nothing about the version: no alert.
            return std::nullopt;
        }
    });
}

} // namespace

void AppBootstrap::dismissToolVersionWarning()
{
    setToolVersionWarning(std::nullopt);
}

QCoro::Task<void> AppBootstrap::run()
{
    if (m_running || m_state.kind == BootstrapState::Kind::ready)
        co_return;
    setRunning(true);
    setToolVersionWarning(std::nullopt);
    const std::optional<QString> stored = ToolLocator::storedToolsDirectory();
    qCInfo(AppLog::toolLocator).noquote() << QStringLiteral("start-up check, stored tools folder: %1")
                                               .arg(stored.value_or(QStringLiteral("(none)")));

    const std::shared_ptr<bool> alive = m_alive;
    ToolLocatorCheck check;
    try {
        // The future is made in its own statement: temporaries with captures
        // inside a co_await expression are not safe with every compiler.
        QFuture<ToolLocatorCheck> future = startSearch(m_check, stored);
        check = co_await future;
    } catch (...) {
        // A search that throws names no tool: the failure page offers a retry.
        check = ToolLocatorCheck{};
    }
    if (!*alive)
        co_return;
    // The tools' paths are all the window and the first video need: the
    // "ffmpeg -version" probe runs on a worker while they are built, and the
    // old-version alert follows once it has answered.
    std::optional<QFuture<std::optional<ToolVersionWarning>>> probe;
    if (check.locator && check.pendingVersionCheck)
        probe = startVersionProbe(std::move(check.pendingVersionCheck));
    BootstrapState next = stateFor(check);
    setRunning(false);
    setState(std::move(next));
    if (!probe)
        co_return;
    std::optional<ToolVersionWarning> warning = co_await *probe;
    if (!*alive)
        co_return;
    setToolVersionWarning(std::move(warning));
}

QCoro::Task<void> AppBootstrap::selectToolsDirectory(QString directory)
{
    if (m_running || m_state.kind == BootstrapState::Kind::ready)
        co_return;
    ToolLocator::setStoredToolsDirectory(directory);
    auto running = run();
    co_await std::move(running);
}

BootstrapState AppBootstrap::stateFor(const ToolLocatorCheck &check)
{
    if (check.locator) {
        // Set before the root is built, so the alert comes up with the main window.
        setToolVersionWarning(check.versionWarning);
        return BootstrapState::ready(m_factory ? m_factory(*check.locator) : nullptr);
    }
    if (!check.missingTools.isEmpty())
        return BootstrapState::missing(check);
    // Resolved once: the message keeps the language it was shown in.
    return BootstrapState::failed(L10nRuntime::text(L10nKeys::App::bootstrapLocateFailure));
}

void AppBootstrap::setState(BootstrapState state)
{
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void AppBootstrap::setToolVersionWarning(std::optional<ToolVersionWarning> warning)
{
    if (m_toolVersionWarning == warning)
        return;
    m_toolVersionWarning = std::move(warning);
    Q_EMIT toolVersionWarningChanged();
}

void AppBootstrap::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    Q_EMIT runningChanged();
}
