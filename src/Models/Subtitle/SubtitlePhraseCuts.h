#pragma once

#include "Models/Subtitle/SubtitleLineBreaker.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

// Where a recognised utterance is cut into phrases that read as one subtitle
// each: at most `maxSeconds` from the first word's start to the last word's
// end, and text that SubtitleLineBreaker lays out within `lines` (two lines of
// 42 columns by default). Cuts fall between words only, as few as the limits
// allow, and among those at the longest pauses between words; a phrase under a
// second is avoided where the limits leave a choice, and even lengths break
// the remaining ties. A single word over the limits is a phrase of its own.
//
// Each recogniser hands its words and says what text a phrase of them shows;
// the cutting is the same for all.
namespace SubtitlePhraseCuts {

struct Limits {
    double maxSeconds = 7.0;
    SubtitleLineBreaker::Limits lines;
};

struct Word {
    double start = 0; // seconds
    double end = 0;
};

// The text the phrase of words [from, to) shows.
using PhraseText = std::function<QString(size_t from, size_t to)>;

// The phrases as ranges [from, to) of `words`, in order and covering them
// all: one range when all of them fit as one phrase (none without words).
std::vector<std::pair<size_t, size_t>> cut(const std::vector<Word> &words, const Limits &limits,
                                           const PhraseText &text);

} // namespace SubtitlePhraseCuts
