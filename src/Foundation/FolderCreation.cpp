#include "Foundation/FolderCreation.h"

#include "Foundation/SystemErrorText.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace FolderCreation {

std::optional<QString> create(const QString &path)
{
    std::error_code error;
    const std::filesystem::path target(QFile::encodeName(path).toStdString());
    std::filesystem::create_directories(target, error);
    if (!error && std::filesystem::is_directory(target, error))
        return std::nullopt;
    if (!error)
        error = std::make_error_code(std::errc::not_a_directory);
    // In the interface's words where it has some (a full disk), else the system's.
    if (error.category() == std::generic_category() || error.category() == std::system_category())
        return SystemErrorText::of(error.value());
    return QString::fromLocal8Bit(error.message());
}

} // namespace FolderCreation
