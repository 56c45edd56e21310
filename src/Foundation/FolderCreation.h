#pragma once

#include <QString>

#include <optional>

// Making a folder with the reason when it cannot be made, for messages that
// must tell the user why (a full disk, a file in the way).
namespace FolderCreation {

// Creates the folder with its missing parents; the system's description of
// the failure, or none once the folder is there.
std::optional<QString> create(const QString &path);

} // namespace FolderCreation
