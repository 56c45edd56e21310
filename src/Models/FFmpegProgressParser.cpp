/*
 * Matches one progress line against the known keys and updates the field that belongs to it.
 * Integers go through parseInt64 and short texts through firstField; a value that either rejects
 * leaves the field's previous content. A numeric out_time_ms also raises hasUpdate, which is not
 * lowered here, so the caller must clear it to notice the next one.
 */
#include "Models/FFmpegProgressParser.h"

#include "Foundation/FormatUtils.h"

#include <QLatin1StringView>

#include <limits>

namespace {

// A whole-text decimal integer: an optional sign, then digits only, within 64 bits.
std::optional<qint64> parseInt64(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        i = 1;
    }
    // Rejects an empty text and a lone sign.
    if (i >= text.size())
        return std::nullopt;
    // Accumulate as a negative number so that the minimum value fits.
    qint64 value = 0;
    constexpr qint64 minValue = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Tests for overflow before it happens. At -922337203685477580 a further 8 is accepted and
        // gives exactly the minimum, while a 9 is refused.
        if (value < (minValue + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart: 9223372036854775808 fails, but the same digits
        // with a minus sign are accepted.
        if (value == minValue)
            return std::nullopt;
        value = -value;
    }
    return value;
}

bool takeValue(QStringView line, QLatin1StringView key, QStringView &value)
{
    if (!line.startsWith(key))
        return false;
    value = line.mid(key.size());
    return true;
}

void setFirstField(QString &field, QStringView value)
{
    if (auto word = FFmpegProgressParser::firstField(value))
        field = *word;
}

} // namespace

namespace FFmpegProgressParser {

std::optional<QString> firstField(QStringView text)
{
    qsizetype start = 0;
    // Skips padding after the equals sign: "  120 fps=25" yields "120".
    while (start < text.size() && text[start].isSpace())
        ++start;
    if (start == text.size())
        return std::nullopt;
    qsizetype end = start;
    while (end < text.size() && !text[end].isSpace())
        ++end;
    return text.mid(start, end - start).toString();
}

void parse(QStringView line, FFmpegProgress &progress)
{
    using namespace Qt::Literals::StringLiterals;
    QStringView value;
    // Each key includes its equals sign, so "out_time=" cannot claim an "out_time_ms=" line and
    // the order of the branches does not matter.
    if (takeValue(line, "frame="_L1, value)) {
        setFirstField(progress.frame, value);
    } else if (takeValue(line, "fps="_L1, value)) {
        setFirstField(progress.fps, value);
    } else if (takeValue(line, "bitrate="_L1, value)) {
        setFirstField(progress.bitrate, value);
    } else if (takeValue(line, "total_size="_L1, value)) {
        // "N/A" is not a number, so the last known size stays.
        if (auto bytes = parseInt64(value))
            progress.totalSize = FormatUtils::fileSize(*bytes);
    } else if (takeValue(line, "speed="_L1, value)) {
        setFirstField(progress.speed, value);
    } else if (takeValue(line, "out_time="_L1, value)) {
        progress.outTime = value.toString();
    } else if (takeValue(line, "out_time_ms="_L1, value)) {
        if (auto micros = parseInt64(value)) {
            progress.outTimeMs = *micros;
            progress.hasUpdate = true;
        }
    }
}

} // namespace FFmpegProgressParser
