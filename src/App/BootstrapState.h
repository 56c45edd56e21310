#pragma once

#include "Platform/ToolLocatorCheck.h"

#include <QString>

#include <memory>

class AppDependencies;

// The start-up state of the application.
struct BootstrapState {
    enum class Kind {
        missing,  // no tool pair found; `check` is the whole search result
        ready,    // tools found and the composition root built; `dependencies`
        failed,   // the search failed without naming missing tools; `message`
        checking, // the check has not finished yet
    };

    Kind kind = Kind::checking;
    ToolLocatorCheck check;
    std::shared_ptr<AppDependencies> dependencies;
    QString message;

    static BootstrapState missing(ToolLocatorCheck check);
    static BootstrapState ready(std::shared_ptr<AppDependencies> dependencies);
    static BootstrapState failed(QString message);
};
