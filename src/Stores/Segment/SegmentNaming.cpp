/*
 * Makes the default name of a segment and cleans up a typed one, where an empty result means that
 * no name of its own is stored.
 */
#include "Stores/Segment/SegmentNaming.h"

#include "Localization/L10nKeys/Segment.h"
#include "Localization/L10nRuntime.h"

QString SegmentNaming::defaultName(const QString &prefix, int index)
{
    const QString shown = prefix.isEmpty() ? L10nRuntime::text(L10nKeys::Segment::defaultPrefix) : prefix;
    // Pads to at least three digits: index 0 ends in "-001", index 999 in "-1000".
    return shown + QLatin1Char('-') + QString::asprintf("%03d", index + 1);
}

std::optional<QString> SegmentNaming::userName(const std::optional<QString> &typed, const QString &defaultName)
{
    if (!typed)
        return std::nullopt;
    // Spaces and tabs only: a line break is kept as the user typed it.
    QString trimmed = *typed;
    // Unicode counts a tab as a control character, so it needs its own test; the category also
    // covers no-break spaces.
    auto isBlank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    while (!trimmed.isEmpty() && isBlank(trimmed.front()))
        trimmed.remove(0, 1);
    while (!trimmed.isEmpty() && isBlank(trimmed.back()))
        trimmed.chop(1);
    if (trimmed.isEmpty() || trimmed == defaultName)
        return std::nullopt;
    return trimmed;
}
