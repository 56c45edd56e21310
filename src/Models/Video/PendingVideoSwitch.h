#pragma once

#include <QString>

// The video to open once the running recognition has been cancelled.
struct PendingVideoSwitch {
    QString filePath; // identity
    QString fileName;

    const QString &id() const { return filePath; }
    friend bool operator==(const PendingVideoSwitch &, const PendingVideoSwitch &) = default;
};
