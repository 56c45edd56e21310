/*
 * Cuts blocks of ffmpeg's error output into lines and sorts what they say into a running result, a
 * progress snapshot and the log. feed() joins a line split across blocks through m_pending and
 * hands finished lines to processLine(), which fills m_result and m_progress and calls the handler
 * when the parser reports an update. finish() belongs after the last feed(): it handles an
 * unterminated last line and writes the closing summary into the result. The handler runs inside
 * these calls, on the caller's thread.
 */
#include "Services/FFmpegStderrReader.h"

#include "Foundation/AppLog.h"
#include "Models/FFmpegProgressParser.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <QStringList>

#include <algorithm>
#include <string_view>

namespace {

constexpr qint64 progressLogIntervalMs = 5000;

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// Strict UTF-8: a line with an invalid sequence gives none.
std::optional<QString> decodeLine(QByteArrayView bytes)
{
    // Pure ASCII reads the same as Latin-1 and as UTF-8, so such a line skips the validating
    // decoder.
    const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        return QString::fromLatin1(bytes.data(), bytes.size());
    // Stateless makes a sequence cut off at the end of the line an error too, instead of holding
    // it back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QByteArrayView trimSpacesAndTabs(QByteArrayView bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && (bytes[begin] == ' ' || bytes[begin] == '\t'))
        ++begin;
    while (end > begin && (bytes[end - 1] == ' ' || bytes[end - 1] == '\t'))
        --end;
    return bytes.sliced(begin, end - begin);
}

} // namespace

FFmpegStderrReader::FFmpegStderrReader(ProgressHandler onProgress) : m_onProgress(std::move(onProgress))
{
    m_started.start();
}

void FFmpegStderrReader::feed(QByteArrayView bytes)
{
    m_result.bytesRead += bytes.size();
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (!isLineEnd(bytes[i]))
            continue;
        // For "a\r\n" the carriage return finishes "a" and the newline then finishes an empty
        // line, which processLine() ignores.
        const QByteArrayView tail = bytes.sliced(lineStart, i - lineStart);
        if (m_discardingLongLine) {
            // This line end closes the overlong line: its remaining bytes are dropped and normal
            // reading resumes with the next byte.
            m_discardingLongLine = false;
        } else if (m_pending.isEmpty()) {
            // The line lies whole in this block, so it is processed in place without a copy.
            processLine(tail);
        } else {
            m_pending.append(tail);
            processLine(m_pending);
        }
        m_pending.clear();
        lineStart = i + 1;
    }
    if (lineStart < bytes.size() && !m_discardingLongLine) {
        m_pending.append(bytes.sliced(lineStart));
        if (m_pending.size() > maxPendingBytes) {
            // No line of ffmpeg's is this long; holding it would let a broken tool
            // grow memory without bound.
            m_pending.clear();
            m_pending.squeeze();
            m_discardingLongLine = true;
        }
    }
    maybeLogProgress();
}

void FFmpegStderrReader::finish()
{
    if (!m_pending.isEmpty() && !m_discardingLongLine)
        processLine(m_pending);
    m_pending.clear();
    m_discardingLongLine = false;
    m_result.lastProgress = progressSummary(m_progress);
}

bool FFmpegStderrReader::isOutOfSpaceLine(QStringView line)
{
    return line.contains(u"No space left on device", Qt::CaseInsensitive)
           || line.contains(u"Disk quota exceeded", Qt::CaseInsensitive);
}

QString FFmpegStderrReader::withoutAddress(const QString &line)
{
    // Matches only at the start of the line, and the name may hold neither "]" nor "@", so
    // brackets later in the message stay as they are.
    static const QRegularExpression address(QStringLiteral("^\\[([^\\]@]*\\S) @ 0x[0-9a-fA-F]+\\]"));
    QString out = line;
    out.replace(address, QStringLiteral("[\\1]"));
    return out;
}

void FFmpegStderrReader::processLine(QByteArrayView raw)
{
    const QByteArrayView bytes = trimSpacesAndTabs(raw);
    if (bytes.isEmpty())
        return;
    const std::optional<QString> line = decodeLine(bytes);
    if (!line)
        return;
    // Blank lines and lines that are not valid UTF-8 have returned by now and are not counted.
    ++m_result.lineCount;
    if (bytes == "progress=end") {
        // The end marker reaches neither the parser nor the handler.
        m_result.sawProgressEnd = true;
        return;
    }
    if (isDiagnosticLine(bytes)) {
        ++m_result.diagnosticCount;
        if (m_result.diagnosticCount <= maxLoggedDiagnostics)
            qCInfo(AppLog::ffmpeg).noquote() << "[ffmpeg stderr]" << *line;
        // ffmpeg's own "Last message repeated" says nothing new.
        const QString kept = withoutAddress(*line);
        // Compared after the address is gone, so the same message from two contexts counts as a
        // repeat. Only the last kept line is checked: A, A, B, A keeps A, B, A.
        if (!line->startsWith(u"Last message repeated") && !m_result.lastErrorLines.endsWith(kept)) {
            m_result.lastErrorLines.append(kept);
            if (m_result.lastErrorLines.size() > keptErrorLines)
                m_result.lastErrorLines.removeFirst();
        }
    }
    // Not every such line holds a diagnostic word ("av_interleaved_write_frame(): No space…").
    if (!m_result.outOfSpace && isOutOfSpaceLine(*line))
        m_result.outOfSpace = true;
    if (line->contains(u"Error writing trailer"))
        m_result.trailerFailed = true;
    FFmpegProgressParser::parse(*line, m_progress);
    if (m_progress.hasUpdate) {
        // Cleared before the call, so a following line without an update does not report again;
        // the handler therefore sees the flag as false.
        m_progress.hasUpdate = false;
        if (m_onProgress)
            m_onProgress(m_progress);
    }
}

void FFmpegStderrReader::maybeLogProgress()
{
    // Reached only through feed(), so a silent ffmpeg logs nothing here. m_lastProgressLogMs
    // starts at 0, which puts the first entry at least 5 seconds after construction.
    const qint64 now = m_started.elapsed();
    if (now - m_lastProgressLogMs < progressLogIntervalMs)
        return;
    m_lastProgressLogMs = now;
    qCInfo(AppLog::ffmpeg).noquote() << QStringLiteral("ffmpeg 进度: %1, 已运行 %2s")
                                            .arg(progressSummary(m_progress))
                                            .arg(now / 1000);
}

bool FFmpegStderrReader::isDiagnosticLine(QStringView line)
{
    // The temporary from toUtf8() lives until the whole return expression is evaluated, so the
    // view stays valid during the call.
    return isDiagnosticLine(QByteArrayView(line.toUtf8()));
}

bool FFmpegStderrReader::isDiagnosticLine(QByteArrayView utf8Line)
{
    // The words are ASCII, so lower-casing the ASCII letters of the UTF-8 bytes and
    // searching bytes finds them exactly where a case-insensitive text search would.
    static constexpr std::string_view words[] = {
        "error", "invalid", "failed", "failure", "cannot", "unable",
        "no such", "not found", "deprecated", "warning", "corrupt", "skipped",
        // How a muxer refuses a stream ("Could not find tag for codec vp8 …,
        // codec not currently supported in container").
        "could not", "not supported", "unsupported", "not implemented", "not yet implemented", "unrecognized",
    };
    QVarLengthArray<char, 512> lower(utf8Line.size());
    for (qsizetype i = 0; i < utf8Line.size(); ++i) {
        const char c = utf8Line[i];
        lower[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    const std::string_view text(lower.data(), size_t(lower.size()));
    for (std::string_view word : words) {
        // A plain substring match: "0 errors" counts as a diagnostic line as well.
        if (text.find(word) != std::string_view::npos)
            return true;
    }
    return false;
}

QString FFmpegStderrReader::progressSummary(const FFmpegProgress &progress)
{
    QStringList parts;
    if (!progress.frame.isEmpty())
        parts << QStringLiteral("frame=") + progress.frame;
    if (!progress.speed.isEmpty())
        parts << QStringLiteral("speed=") + progress.speed;
    if (!progress.bitrate.isEmpty())
        parts << QStringLiteral("bitrate=") + progress.bitrate;
    if (!progress.outTime.isEmpty())
        parts << QStringLiteral("out_time=") + progress.outTime;
    if (parts.isEmpty())
        return QStringLiteral("无进度信息");
    return parts.join(QLatin1Char(' '));
}
