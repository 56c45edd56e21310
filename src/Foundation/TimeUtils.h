#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

// Texts of playback positions and durations, parsing of a typed position, and the
// small time helpers of cut points, frame stepping and output file names.
// Pure functions, safe on any thread. Fixed formats always use "." as decimal
// separator; only formatDurationCompact follows a locale, the one passed in.
// Non-finite and out-of-range inputs always give a text: values that are clamped
// treat NaN and negatives as 0, and positions too large for the counters
// saturate at the largest count instead of overflowing.
namespace TimeUtils {

// Digits after the full stop in the shortest round-trip text of `seconds`
// ("3.0" gives 1, "1.5e-05" gives 5, a text without a full stop gives 0).
int getDecimalPlaces(double seconds);

// `seconds` cut (not rounded) to `decimals` digits after the full stop of its
// shortest text; returned unchanged when the text is already shorter or the cut
// text does not read back as a number. Negative `decimals` count as 0.
double truncateTime(double seconds, int decimals);

// "HH:MM:SS.hh" (hours may have more digits); negatives and NaN give 00:00:00.00.
QString formatTime(double seconds);

// "HH:MM:SS" of the position rounded to whole seconds.
QString formatClock(double seconds);

// Reads "H:M:S" or "H:M:S.f" (one or two digits each, optional fraction of one or
// two digits, spaces and tabs around it allowed); minutes and seconds at most 59.
std::optional<double> parseTime(const QString &text);

// Short duration: "12.5s", "1m30.5s", "2m", "2h5m", "1h".
QString formatDuration(double seconds);

// "M:SS" below an hour, "H:MM:SS" from an hour on, rounded to whole seconds.
QString formatDurationColon(double seconds);

// Hours, minutes and seconds with the locale's narrow unit names, zero units
// left out ("1h 2m 3s" in English, "0s" for nothing).
QString formatDurationCompact(double seconds, const QLocale &locale);

// "HHMMSS" of the date's local wall-clock time.
QString formatTimeString(const QDateTime &date);

// `creationTime` advanced by `startTime` seconds (millisecond precision); a
// non-finite offset leaves the time unchanged.
QDateTime calculateActualTime(const QDateTime &creationTime, double startTime);

// Seconds of one frame, or 0 when the rate is not a positive number.
double calculateFrameDuration(double frameRate);

} // namespace TimeUtils
