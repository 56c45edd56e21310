/*
 * Builds the whole output in memory, then hands it to JsonFileWriter. exportDocument() calls
 * render(), which takes the writer from the format's table row; the SRT and VTT rows lead back to
 * makeSRT() and makeVTT() here. Both share the timecode code and differ in header, numbering,
 * decimal separator and escaping.
 */
#include "Services/Subtitle/SubtitleExporter.h"

#include "Foundation/JsonFileWriter.h"
#include "Services/Subtitle/SubtitleFormatTable.h"
#include "Services/Subtitle/SubtitleTextEscaping.h"

namespace SubtitleExporter {

namespace {

// Written digit by digit: a long file has hundreds of thousands of fields and
// a temporary string for each dominated the time.
void appendPadded(QString &out, qint64 value, int width)
{
    char16_t buffer[24];
    int length = 0;
    // Digits are collected lowest first and emitted from the back: 7 at width 3 gives "007", 1234
    // at width 2 stays "1234". A quint64 has at most 20 digits, so the buffer suffices. The value
    // must not be negative, as the cast would turn it into a huge number; appendTimecode() clamps
    // first.
    quint64 rest = quint64(value);
    do {
        buffer[length++] = char16_t(u'0' + rest % 10);
        rest /= 10;
    } while (rest > 0 && length < 24);
    for (int i = length; i < width; ++i)
        out += QLatin1Char('0');
    while (length > 0)
        out += QChar(buffer[--length]);
}

void appendTimecode(QString &out, qint64 ms, QChar separator)
{
    if (ms < 0)
        ms = 0;
    // With ',' as separator, 3,723,004 ms becomes 1 h, 2 min, 3 s and 4 ms: "01:02:03,004".
    appendPadded(out, ms / 3'600'000, 2);
    out += QLatin1Char(':');
    appendPadded(out, (ms % 3'600'000) / 60'000, 2);
    out += QLatin1Char(':');
    appendPadded(out, (ms % 60'000) / 1000, 2);
    out += separator;
    appendPadded(out, ms % 1000, 3);
}

} // namespace

QString timecode(qint64 ms, QChar separator)
{
    QString out;
    appendTimecode(out, ms, separator);
    return out;
}

QString makeSRT(const std::vector<SubtitleCue> &cues)
{
    QString out;
    out.reserve(qsizetype(cues.size()) * 64);
    for (std::size_t i = 0; i < cues.size(); ++i) {
        // The blank line goes between cues, not after each, so the file ends in one newline after
        // the last cue's lines. No cues at all give just that newline.
        if (i > 0)
            out += QLatin1String("\n\n");
        out += QString::number(qulonglong(i) + 1);
        out += QLatin1Char('\n');
        appendTimecode(out, cues[i].startMs, u',');
        out += QLatin1String(" --> ");
        appendTimecode(out, cues[i].endMs, u',');
        out += QLatin1Char('\n');
        SubtitleTextEscaping::appendSubRipLines(out, cues[i].text);
    }
    out += QLatin1Char('\n');
    return out;
}

QString makeVTT(const std::vector<SubtitleCue> &cues)
{
    QString out = QStringLiteral("WEBVTT\n\n");
    // 64 characters per cue is only a starting size; longer texts make the string grow.
    out.reserve(qsizetype(cues.size()) * 64);
    for (std::size_t i = 0; i < cues.size(); ++i) {
        if (i > 0)
            out += QLatin1String("\n\n");
        appendTimecode(out, cues[i].startMs, u'.');
        out += QLatin1String(" --> ");
        appendTimecode(out, cues[i].endMs, u'.');
        out += QLatin1Char('\n');
        SubtitleTextEscaping::appendWebVTTLines(out, cues[i].text);
    }
    out += QLatin1Char('\n');
    return out;
}

QByteArray render(const SubtitleDocument &document, SubtitleExportFormat format)
{
    return SubtitleFormatTable::row(format).write(document);
}

void exportDocument(const SubtitleDocument &document, SubtitleExportFormat format, const QString &path)
{
    // Rendering finishes before the writer is called, so an encoder error leaves an existing file
    // untouched.
    JsonFileWriter::writeBytes(path, render(document, format));
}

} // namespace SubtitleExporter
