#pragma once

#include "App/BootstrapState.h"
#include "Platform/ToolVersionWarning.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// The start-up check: finds an ffmpeg/ffprobe pair and, once found, builds the
// composition root. The search runs on a worker thread and is awaited, so the
// window stays responsive meanwhile; the root is built on the interface thread.
// A version probe the search left pending ("ffmpeg -version", up to its
// time-out) runs on a worker while the root is built: the first video does not
// wait for it, and its alert comes when it answers.
//
// States: checking → ready | missing | failed; missing and failed go anywhere
// by a new check; ready is final.
class AppBootstrap : public QObject
{
    Q_OBJECT

public:
    // Searches for the tools given the stored tools folder. Runs on a worker thread.
    using CheckFunction = std::function<ToolLocatorCheck(const std::optional<QString> &toolsDirectory)>;
    // Builds the composition root for the located tools. Interface thread.
    using DependenciesFactory = std::function<std::shared_ptr<AppDependencies>(const ToolLocator &)>;

    AppBootstrap(CheckFunction check, DependenciesFactory factory, QObject *parent = nullptr);
    ~AppBootstrap() override;

    // The search of the running application (bundle, stored folder, system folders).
    static CheckFunction systemCheck();

    const BootstrapState &state() const { return m_state; }
    // Present while the version alert is due: set together with the ready state,
    // or once a pending version probe has answered.
    const std::optional<ToolVersionWarning> &toolVersionWarning() const { return m_toolVersionWarning; }
    void dismissToolVersionWarning();
    // A check is in flight.
    bool isRunning() const { return m_running; }

    // Runs the check and replaces the state with its result; once ready, ends
    // when a pending version probe has answered. The state stays
    // as it is while the search runs (a retry shows no progress page in
    // between). A call while a check runs, or once ready, does nothing.
    QCoro::Task<void> run();
    // Stores `directory` as the user's tools folder ("kadrel.toolsDirectory"), then runs the check.
    QCoro::Task<void> selectToolsDirectory(QString directory);

    // The start-up state for a search result; builds the root when tools were found.
    BootstrapState stateFor(const ToolLocatorCheck &check);

Q_SIGNALS:
    void stateChanged();
    void toolVersionWarningChanged();
    void runningChanged();

private:
    void setState(BootstrapState state);
    void setToolVersionWarning(std::optional<ToolVersionWarning> warning);
    void setRunning(bool running);

    CheckFunction m_check;
    DependenciesFactory m_factory;
    BootstrapState m_state;
    std::optional<ToolVersionWarning> m_toolVersionWarning;
    bool m_running = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
