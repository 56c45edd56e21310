#pragma once

#include <QString>

// Where ffmpeg and ffprobe were found.
enum class ToolSource {
    bundled,       // inside the application's resources folder
    userDirectory, // in the folder the user chose
    systemPath,    // in one of the system folders (PATH and the fixed list)
};

// The case name ("bundled", "userDirectory", "systemPath"), for logs.
QString toolSourceName(ToolSource source);
