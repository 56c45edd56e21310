#pragma once

// Benchmarks of what reaches the screen run in an X server: without DISPLAY
// the program starts itself again under xvfb-run (the Xvfb server draws OpenGL
// with Mesa's llvmpipe, as a machine without a graphics processor does).
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

namespace XServer {

// Starts this program again inside a private Xvfb when there is no display;
// returns when a display is there, or when xvfb-run could not be started.
inline void ensure(int argc, char **argv)
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("KADREL_BENCH_UNDER_XVFB"))
        return;
    std::vector<char *> args;
    args.push_back(const_cast<char *>("xvfb-run"));
    args.push_back(const_cast<char *>("-a"));
    args.push_back(const_cast<char *>("-s"));
    args.push_back(const_cast<char *>("-screen 0 1920x1080x24 +extension GLX"));
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    setenv("KADREL_BENCH_UNDER_XVFB", "1", 1);
    execvp("xvfb-run", args.data());
    std::perror("xvfb-run");
}

} // namespace XServer
