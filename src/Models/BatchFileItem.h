#pragma once

#include <QString>

// One video of the batch folder as it was when the folder was read. Lists
// identify it by `filePath`; equality compares all three fields.
struct BatchFileItem {
    QString filePath; // absolute
    QString fileName; // last path component, extension included
    qint64 fileSize = 0; // bytes; 0 when the file system reported none

    friend bool operator==(const BatchFileItem &, const BatchFileItem &) = default;
};
