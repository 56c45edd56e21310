#pragma once

#include <QLocale>
#include <QString>
#include <QtGlobal>

#include <optional>

// Duration, byte-count and frame-rate texts of the media layer. Pure functions,
// safe on any thread. duration and fileSize are fixed formats with "." as
// decimal separator and no space before the unit, whatever the language;
// receiptFileSize follows the locale passed in.
namespace FormatUtils {

// "H:MM:SS" of the seconds truncated toward zero (3725.9 gives 1:02:05). Not
// clamped: negative input gives negative fields ("0:-1:-1" for -61). NaN counts
// as 0; values beyond the 64-bit range saturate.
QString duration(double seconds);

// Bytes in units of 1024: "512B", "1.50KiB", "1.00MiB", "5120.00GiB".
QString fileSize(qint64 bytes);

// Frames per second from a "numerator/denominator" text such as "30000/1001";
// none unless it has exactly two non-empty parts, both numbers, and a positive
// denominator.
std::optional<double> frameRate(const QString &text);

// The byte count as a file size in the locale's style with decimal units
// (kB, MB, GB): whole kilobytes, one decimal for megabytes, two for gigabytes,
// trailing zeros dropped ("1.5 MB", "1,5 МБ").
QString receiptFileSize(qint64 bytes, const QLocale &locale);

// `percent` (100 for the whole) with exactly `decimals` decimals, written as
// the locale writes a percentage: its digits, decimal sign, and the sign's
// place and spacing ("12.5%", "12,5 %", "%12,5"). NaN counts as 0.
QString percent(double percent, int decimals, const QLocale &locale);

} // namespace FormatUtils
