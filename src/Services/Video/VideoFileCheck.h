#pragma once

#include <QString>

#include <optional>

// Whether a path names a file a video can be read from, asked before anything
// opens it: a folder named "x.mp4" is no video, and a named pipe or a device
// would leave ffprobe and the player waiting for data that may never come.
namespace VideoFileCheck {

// Why the path cannot be opened as a video, in the interface language; none
// for a regular file (or a link to one). A link that leads nowhere or round a
// loop, and a name that reached Kadrel in bytes that are not UTF-8, are said
// to be so; any other path that cannot be reached gets the system's words.
std::optional<QString> problem(const QString &path);

} // namespace VideoFileCheck
