#pragma once

#include "Models/Subtitle/SubtitlePhraseCuts.h"
#include "Services/Speech/SpeechTranscriptionResult.h"

#include <vector>

// Cuts a result of the on-device recogniser into phrases that read as one
// subtitle each, as SubtitlePhraseCuts chooses; a phrase shows its words
// joined by single spaces, as its cue will.
//
// Each phrase keeps its words' runs (times and confidences) and the runs
// between them; its span runs from its first word's start to its last word's
// end. A result that fits, or whose text is not all in timed words, is
// returned whole.
namespace SpeechPhraseSplitter {

using Limits = SubtitlePhraseCuts::Limits;

std::vector<SpeechTranscriptionResult> split(const SpeechTranscriptionResult &result, Limits limits = {});

} // namespace SpeechPhraseSplitter
