#pragma once

#include <QString>

// One video of the batch folder as it was when the folder was read. Lists
// identify it by `filePath`; equality compares all fields.
struct BatchFileItem {
    QString filePath; // absolute
    QString fileName; // last path component, extension included
    qint64 fileSize = 0; // bytes; 0 when the file system reported none
    // The name on disk is not in the system's encoding (not valid UTF-8), so
    // `filePath` only shows it and reaches no file: the item is listed with
    // the reason and can never be selected or processed.
    bool unreadableName = false;

    friend bool operator==(const BatchFileItem &, const BatchFileItem &) = default;
};
