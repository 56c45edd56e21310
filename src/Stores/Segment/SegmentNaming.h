#pragma once

#include <QString>

#include <optional>

// The names of segments: the one a segment has when the user gave it none,
// and what is kept of a name the user typed.
class SegmentNaming
{
public:
    // `typed` without leading and trailing spaces and tabs; none when that
    // leaves nothing or the segment's default name, so the segment keeps
    // following the prefix.
    static std::optional<QString> userName(const std::optional<QString> &typed, const QString &defaultName);
    // "<prefix>-001" for index 0; the localized default prefix when `prefix`
    // is empty.
    static QString defaultName(const QString &prefix, int index);
};
