#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Keeps a settings file that could not be read out of the way of the fresh
// file that replaces it, so the user's data is never silently overwritten.
namespace UnreadableFileKeeper {

// Renames `path` to "<path>.unreadable-<UTC time>" (for example
// "config.json.unreadable-20260131T120000Z"; "-2", "-3" … appended when that
// name is taken). Returns the new path; none when `path` no longer exists or
// could not be moved (the caller must then not overwrite it).
std::optional<QString> setAside(const QString &path, const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace UnreadableFileKeeper
