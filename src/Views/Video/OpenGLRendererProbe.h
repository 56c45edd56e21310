#pragma once

#include <QString>

#include <optional>

// Which OpenGL renderer the platform gives (its GL_RENDERER string), asked once.
// Making the first context loads the driver (with Mesa's software rasteriser,
// all of LLVM), which takes a good part of start-up: start() has a worker do it
// while the window and the stores are built, and renderer() collects the answer
// when the player needs it. Without start(), renderer() asks on the spot.
namespace OpenGLRendererProbe {

// Starts the question on a worker thread; where the platform allows no context
// off the interface thread, renderer() asks there instead. Interface thread.
void start();

// The renderer; none when no context can be made current. Waits for a started
// question, else asks here. Interface thread; the answer is kept.
std::optional<QString> renderer();

// Asks on the calling thread now, keeping nothing.
std::optional<QString> askNow();

} // namespace OpenGLRendererProbe
