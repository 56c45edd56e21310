#include "Models/Subtitle/SubtitlePhraseCuts.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

namespace SubtitlePhraseCuts {

namespace {

// A phrase shorter than this flashes by before it can be read.
constexpr double shortPhraseSeconds = 1.0;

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

} // namespace

std::vector<std::pair<size_t, size_t>> cut(const std::vector<Word> &words, const Limits &limits,
                                           const PhraseText &text)
{
    const size_t n = words.size();
    if (n == 0)
        return {};
    const auto seconds = [&](size_t from, size_t to) { return words[to - 1].end - words[from].start; };
    // Words [from, to) as one phrase: a single word always is one.
    const auto fits = [&](size_t from, size_t to) {
        return to - from == 1
            || (seconds(from, to) <= limits.maxSeconds && SubtitleLineBreaker::fits(text(from, to), limits.lines));
    };
    if (fits(0, n))
        return {{0, n}};

    // best[j]: the cheapest cutting of the first j words; from[j]: where its last phrase starts.
    std::vector<std::optional<Cost>> best(n + 1);
    std::vector<size_t> from(n + 1, 0);
    best[0] = Cost{};
    for (size_t to = 1; to <= n; ++to) {
        for (size_t start = to; start-- > 0;) {
            if (!fits(start, to))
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
    std::reverse(phrases.begin(), phrases.end());
    return phrases;
}

} // namespace SubtitlePhraseCuts
