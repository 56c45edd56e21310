/*
 * Splits one recognised utterance into several results at the word positions SubtitlePhraseCuts
 * chooses. Runs with visible text become timed words, the cutter returns ranges of word indexes,
 * and each range is mapped back to the original runs. When there is nothing to cut, the input
 * comes back as the only element.
 */
#include "Services/Speech/SpeechPhraseSplitter.h"

#include <QStringList>

#include <cmath>
#include <optional>

namespace SpeechPhraseSplitter {

namespace {

struct Word {
    // Index into the result's runs, not into the word list: blank runs are skipped, so the two
    // drift apart.
    size_t run;
    SubtitlePhraseCuts::Word time;
    QString text;
};

// The timed words of `result`, or none when some of its text is not in one.
std::optional<std::vector<Word>> timedWords(const SpeechTranscriptionResult &result)
{
    std::vector<Word> words;
    for (size_t i = 0; i < result.runs.size(); ++i) {
        const auto &run = result.runs[i];
        const QString text = run.text.simplified();
        if (text.isEmpty())
            continue;
        // One visible run without finite times gives up the whole result, since its text could not
        // be placed in a phrase.
        if (!run.timeRange || !std::isfinite(run.timeRange->start) || !std::isfinite(run.timeRange->end))
            return std::nullopt;
        words.push_back({i, {run.timeRange->start, run.timeRange->end}, text});
    }
    return words;
}

} // namespace

std::vector<SpeechTranscriptionResult> split(const SpeechTranscriptionResult &result, Limits limits)
{
    const auto found = timedWords(result);
    if (!found || found->size() < 2)
        return {result};
    const std::vector<Word> &words = *found;
    std::vector<SubtitlePhraseCuts::Word> times;
    times.reserve(words.size());
    for (const Word &word : words)
        times.push_back(word.time);
    // Joins the words of the half-open range [from, to), so the cutter judges the text as the cue
    // will show it.
    const auto text = [&](size_t from, size_t to) {
        QStringList shown;
        for (size_t i = from; i < to; ++i)
            shown.append(words[i].text);
        return shown.join(QLatin1Char(' '));
    };
    const auto phrases = SubtitlePhraseCuts::cut(times, limits, text);
    if (phrases.size() < 2)
        return {result};

    std::vector<SpeechTranscriptionResult> out;
    out.reserve(phrases.size());
    for (const auto &[from, to] : phrases) {
        const Word &first = words[from];
        const Word &last = words[to - 1];
        SpeechTranscriptionResult phrase;
        phrase.range = {first.time.start, last.time.end};
        // For runs "big", " ", "red", " ", "car" the words sit at runs 0, 2 and 4. A phrase of
        // words [1, 3) copies runs 2 to 4, and the blank run 1 between the phrases is dropped.
        phrase.runs.assign(result.runs.begin() + qsizetype(first.run), result.runs.begin() + qsizetype(last.run) + 1);
        out.push_back(std::move(phrase));
    }
    return out;
}

} // namespace SpeechPhraseSplitter
