#pragma once

#include <QString>

// A video file in the open video's folder, for the video switcher.
struct SiblingVideoItem {
    QString filePath; // identity
    QString fileName;

    const QString &id() const { return filePath; }
    friend bool operator==(const SiblingVideoItem &, const SiblingVideoItem &) = default;
};
