#pragma once

#include "Services/Speech/SpeechTranscriptionResult.h"

#include <QtGlobal>

#include <vector>

// Cuts a recogniser result into phrases that read as one subtitle each: at most
// `maxSeconds` from the first word's start to the last word's end and at most
// `maxCharacters` of text (two lines of 42 by default). Cuts fall between words
// only, as few as the limits allow, and among those at the longest pauses
// between words; a phrase under a second is avoided where the limits leave a
// choice, and even lengths break the remaining ties. A single word over the
// limits is a phrase of its own.
//
// Each phrase keeps its words' runs (times and confidences) and the runs
// between them; its span runs from its first word's start to its last word's
// end. A result that fits, or whose text is not all in timed words, is
// returned whole.
namespace SpeechPhraseSplitter {

struct Limits {
    double maxSeconds = 7.0;
    qsizetype maxCharacters = 84;
};

std::vector<SpeechTranscriptionResult> split(const SpeechTranscriptionResult &result, Limits limits = {});

} // namespace SpeechPhraseSplitter
