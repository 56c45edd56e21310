#pragma once

#include <QString>

// Shows a file selected in the desktop's file manager: through the
// freedesktop FileManager1 service where one answers on the session bus,
// else by opening the folder that holds it. Never blocks the caller.
namespace FileRevealer {

// An empty path does nothing.
void reveal(const QString &path);

} // namespace FileRevealer
