#pragma once

#include "Models/Subtitle/SubtitleDocument.h"
#include "Services/Speech/SpeechTranscriptionResult.h"

#include <QString>

#include <optional>
#include <vector>

// Turns the final results of pocketsphinx, the on-device recogniser here, into a
// subtitle document (the name follows the back end's stored id, "appleSpeech").
// One result becomes at most one cue (never split nor merged); its text is laid
// out in lines as subtitles are (SubtitleLineBreaker), its word runs become the
// cue's words, and their confidences, weighted by characters, the cue's
// confidence. Results without text or without a positive span are dropped.
namespace AppleSpeechSubtitleMapper {

SubtitleDocument makeDocument(const std::vector<SpeechTranscriptionResult> &results, const QString &videoPath,
                              double durationSeconds, const QString &localeIdentifier);

// The steps, public for their tests.
std::optional<SubtitleCue> makeCue(const SpeechTranscriptionResult &result, qint64 index);
std::vector<SubtitleWord> makeWords(const SpeechTranscriptionResult &result);
std::optional<double> makeConfidence(const SpeechTranscriptionResult &result);
// The text split at white space, empty pieces dropped, joined with single spaces.
QString normalize(const QString &text);
// Whole milliseconds, halves away from zero; 0 for a time that is not finite or negative.
qint64 milliseconds(double seconds);

} // namespace AppleSpeechSubtitleMapper
