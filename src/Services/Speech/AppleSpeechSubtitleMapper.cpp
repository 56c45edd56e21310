/*
 * Maps recogniser results to cues. makeDocument calls makeCue for each result, which cleans the
 * text, rounds the times and adds words and confidence; what the finished cues hold then decides
 * the capabilities the document declares. The functions keep no state between calls.
 */
#include "Services/Speech/AppleSpeechSubtitleMapper.h"

#include "Localization/L10nKeys/Source.h"
#include "Localization/L10nRuntime.h"
#include "Models/Subtitle/SubtitleLineBreaker.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace AppleSpeechSubtitleMapper {

namespace {

// Counts characters as a reader sees them: a letter with a combining accent is two code units but
// counts once.
qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

} // namespace

// Collects characters until a space ends the piece, so runs of spaces and spaces at either end
// leave no empty pieces: "  a \n b " becomes "a b".
QString normalize(const QString &text)
{
    QStringList pieces;
    QString current;
    for (const QChar c : text) {
        // Qt's notion of space covers the Unicode White_Space characters (line
        // breaks, no-break and ideographic spaces included).
        if (c.isSpace()) {
            if (!current.isEmpty())
                pieces.append(std::exchange(current, QString()));
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        pieces.append(current);
    return pieces.join(QLatin1Char(' '));
}

qint64 milliseconds(double seconds)
{
    if (!std::isfinite(seconds))
        return 0;
    const double ms = std::round(seconds * 1000.0);
    return ms < 0 ? 0 : qint64(ms);
}

std::vector<SubtitleWord> makeWords(const SpeechTranscriptionResult &result)
{
    std::vector<SubtitleWord> words;
    for (const auto &run : result.runs) {
        if (!run.timeRange)
            continue;
        const QString text = normalize(run.text);
        if (text.isEmpty())
            continue;
        const qint64 startMs = milliseconds(run.timeRange->start);
        const qint64 endMs = milliseconds(run.timeRange->end);
        // Checked after rounding, which can close a short span: 1.0001 to 1.0004 seconds gives
        // 1000 to 1000, and the word is dropped.
        if (startMs < endMs)
            words.push_back({startMs, endMs, text});
    }
    return words;
}

// Weighted mean over the runs that have a confidence, timed or not. Four characters at 0.9 and one
// at 0.4 give (3.6 + 0.4) / 5 = 0.8. Without a weight there is no value, which also avoids
// dividing by zero.
std::optional<double> makeConfidence(const SpeechTranscriptionResult &result)
{
    double sum = 0;
    double weight = 0;
    for (const auto &run : result.runs) {
        if (!run.confidence)
            continue;
        const qsizetype n = graphemeCount(run.text);
        if (n >= 1) {
            sum += double(n) * *run.confidence;
            weight += double(n);
        }
    }
    if (weight > 0)
        return sum / weight;
    return std::nullopt;
}

std::optional<SubtitleCue> makeCue(const SpeechTranscriptionResult &result, qint64 index)
{
    const QString text = normalize(result.text());
    if (text.isEmpty())
        return std::nullopt;
    const qint64 startMs = milliseconds(result.range.start);
    const qint64 endMs = milliseconds(result.range.end);
    if (startMs >= endMs)
        return std::nullopt;
    SubtitleCue cue;
    // The index counts from 0, the position in the id from 1.
    cue.id = SubtitleCue::positionalId(index + 1);
    cue.startMs = startMs;
    cue.endMs = endMs;
    cue.text = SubtitleLineBreaker::broken(text);
    cue.confidence = makeConfidence(result);
    // Left unset rather than stored empty, because makeDocument takes the presence of words to
    // mean that the cue has word timing.
    std::vector<SubtitleWord> words = makeWords(result);
    if (!words.empty())
        cue.words = std::move(words);
    return cue;
}

SubtitleDocument makeDocument(const std::vector<SpeechTranscriptionResult> &results, const QString &videoPath,
                              double durationSeconds, const QString &localeIdentifier)
{
    SubtitleDocument document;
    for (const auto &result : results) {
        // The index is the number of cues kept so far, so dropped results leave no gaps: if the
        // second of three is dropped, the third gets index 1.
        if (auto cue = makeCue(result, qint64(document.cues.size())))
            document.cues.push_back(std::move(*cue));
    }
    // Word timing is declared only if every cue has words; a single cue without them lowers the
    // whole document to cue timing. The test for empty is needed because all_of is true for no
    // cues. For confidence, one cue is enough.
    const bool allTimed = !document.cues.empty()
        && std::all_of(document.cues.begin(), document.cues.end(), [](const SubtitleCue &c) { return c.words.has_value(); });
    document.capabilities.timing = allTimed ? SubtitleCapabilities::Timing::word : SubtitleCapabilities::Timing::cue;
    document.capabilities.confidence = std::any_of(document.cues.begin(), document.cues.end(),
                                                   [](const SubtitleCue &c) { return c.confidence.has_value(); });

    // A duration of zero or less counts as unknown and stays unset.
    std::optional<qint64> durationMs;
    if (durationSeconds > 0)
        durationMs = qint64(std::round(durationSeconds * 1000.0));
    document.video = SubtitleVideoRef::ofFile(videoPath, durationMs);
    document.language = localeIdentifier;
    // The kind and identifier are what stored documents know the on-device
    // recogniser by; the name shown is the engine that ran, in the interface language.
    document.source.kind = SubtitleSource::Kind::recognizer;
    document.source.recognizerId = QStringLiteral("apple-speech");
    document.source.displayName = L10nRuntime::text(L10nKeys::Source::onDevice);
    document.source.createdAt = QDateTime::currentDateTimeUtc();
    return document;
}

} // namespace AppleSpeechSubtitleMapper
