#pragma once

#include <QString>
#include <QUuid>

// A file that could not be opened as a video: where it is and why, the reason
// in the interface language. Every failure is new, so the same file failing
// twice is said twice.
struct VideoLoadFailure {
    QUuid id = QUuid::createUuid();
    QString path;
    QString reason;

    friend bool operator==(const VideoLoadFailure &, const VideoLoadFailure &) = default;
};
