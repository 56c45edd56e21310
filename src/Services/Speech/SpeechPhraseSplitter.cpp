#include "Services/Speech/SpeechPhraseSplitter.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

namespace SpeechPhraseSplitter {

namespace {

// A phrase shorter than this flashes by before it can be read.
constexpr double shortPhraseSeconds = 1.0;

struct Word {
    size_t run;
    double start;
    double end;
    qsizetype characters;
};

// What a way of cutting costs, compared in this order: phrases, phrases too short
// to read, the pauses cut at (longer is better), uneven lengths. Each part is a
// sum over the phrases, so the cheapest cutting of a prefix extends to the
// cheapest cutting of the whole.
struct Cost {
    int phrases = 0;
    int shortPhrases = 0;
    qint64 negativePauseMs = 0;
    double squaredSeconds = 0;

    Cost operator+(const Cost &o) const
    {
        return {phrases + o.phrases, shortPhrases + o.shortPhrases, negativePauseMs + o.negativePauseMs,
                squaredSeconds + o.squaredSeconds};
    }
    bool operator<(const Cost &o) const
    {
        return std::tie(phrases, shortPhrases, negativePauseMs, squaredSeconds)
            < std::tie(o.phrases, o.shortPhrases, o.negativePauseMs, o.squaredSeconds);
    }
};

// The timed words of `result`, or none when some of its text is not in one.
std::optional<std::vector<Word>> timedWords(const SpeechTranscriptionResult &result)
{
    std::vector<Word> words;
    for (size_t i = 0; i < result.runs.size(); ++i) {
        const auto &run = result.runs[i];
        const QString text = run.text.trimmed();
        if (text.isEmpty())
            continue;
        if (!run.timeRange || !std::isfinite(run.timeRange->start) || !std::isfinite(run.timeRange->end))
            return std::nullopt;
        words.push_back({i, run.timeRange->start, run.timeRange->end, text.size()});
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
    const size_t n = words.size();

    const auto seconds = [&](size_t from, size_t to) { return words[to - 1].end - words[from].start; };
    // Words [from, to) as one phrase: a single word always is one.
    const auto fits = [&](size_t from, size_t to, qsizetype characters) {
        return to - from == 1 || (seconds(from, to) <= limits.maxSeconds && characters <= limits.maxCharacters);
    };
    {
        qsizetype all = qsizetype(n) - 1;
        for (const Word &w : words)
            all += w.characters;
        if (fits(0, n, all))
            return {result};
    }

    // best[j]: the cheapest cutting of the first j words; from[j]: where its last phrase starts.
    std::vector<std::optional<Cost>> best(n + 1);
    std::vector<size_t> from(n + 1, 0);
    best[0] = Cost{};
    for (size_t to = 1; to <= n; ++to) {
        qsizetype characters = -1;
        for (size_t start = to; start-- > 0;) {
            characters += words[start].characters + 1;
            if (!fits(start, to, characters))
                break; // an earlier start only makes the phrase longer
            if (!best[start])
                continue;
            const double span = seconds(start, to);
            const double pause = start > 0 ? std::max(0.0, words[start].start - words[start - 1].end) : 0.0;
            const Cost phrase{1, span < shortPhraseSeconds ? 1 : 0, -qint64(std::llround(pause * 1000)),
                              span * span};
            const Cost total = *best[start] + phrase;
            if (!best[to] || total < *best[to]) {
                best[to] = total;
                from[to] = start;
            }
        }
    }

    std::vector<std::pair<size_t, size_t>> phrases;
    for (size_t to = n; to > 0; to = from[to])
        phrases.emplace_back(from[to], to);
    std::vector<SpeechTranscriptionResult> out;
    out.reserve(phrases.size());
    for (auto it = phrases.rbegin(); it != phrases.rend(); ++it) {
        const auto [first, last] = std::pair{words[it->first], words[it->second - 1]};
        SpeechTranscriptionResult phrase;
        phrase.range = {first.start, last.end};
        phrase.runs.assign(result.runs.begin() + qsizetype(first.run), result.runs.begin() + qsizetype(last.run) + 1);
        out.push_back(std::move(phrase));
    }
    return out;
}

} // namespace SpeechPhraseSplitter
