/*
 * Builds start-up states: each factory sets the kind and moves its argument into the one field
 * that goes with that kind, leaving the other fields at their defaults.
 */
#include "App/BootstrapState.h"

#include "App/AppDependencies.h"

BootstrapState BootstrapState::missing(ToolLocatorCheck check)
{
    BootstrapState state;
    state.kind = Kind::missing;
    state.check = std::move(check);
    return state;
}

BootstrapState BootstrapState::ready(std::shared_ptr<AppDependencies> dependencies)
{
    BootstrapState state;
    state.kind = Kind::ready;
    state.dependencies = std::move(dependencies);
    return state;
}

BootstrapState BootstrapState::failed(QString message)
{
    BootstrapState state;
    state.kind = Kind::failed;
    state.message = std::move(message);
    return state;
}
