#pragma once

#include <QString>

// Whether the machine has a graphics device OpenGL could run on: a DRM node
// (/dev/dri/card*, /dev/dri/renderD*) or NVIDIA's own device (/dev/nvidia0...).
// Without one, Mesa can only rasterise on the processor, so that is known
// without loading a driver and asking it.
namespace GraphicsDevices {

// `deviceRoot` is "/dev" except in tests.
bool present(const QString &deviceRoot = QStringLiteral("/dev"));

} // namespace GraphicsDevices
