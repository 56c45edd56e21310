#pragma once

#include "Services/Speech/SpeechModelCatalog.h"
#include "Services/Speech/SpeechPhraseSplitter.h"
#include "Services/Speech/SpeechTranscriptionResult.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

struct ps_decoder_s;
struct cmd_ln_s;

// The pocketsphinx decoder over one installed model, fed 16 kHz mono signed 16-bit
// samples in chunks of any size.
//
// The stream is cut into utterances where the decoder's voice detector hears speech
// end (a pause of half a second, in silence or over a steady noise floor), or, in
// speech that never pauses, `maxUtteranceSeconds` after the speech began, so memory
// stays flat over long inputs. The pauses between utterances are not searched.
//
// A cut in talk that never pauses would fall inside a word, and the words on
// either side of it would be misheard or lost. So the words the search ends with
// there are not taken: the utterance is ended at the longest pause between two
// words it heard 1 to 3 seconds before the cut, and the next one decodes the
// audio again from that pause. Every word is decoded with audio on both sides of
// it, by one utterance only.
//
// An utterance's words are handed over as phrases that read as one subtitle each
// (SpeechPhraseSplitter, within `phraseLimits`): one result per phrase, whose runs
// are its words with their times in seconds from the start of the stream and their
// posterior probabilities as confidences. Fillers (silence, breath, noise) are left
// out.
//
// Not thread-safe; one thread at a time may use it (it may move between threads).
class PocketSphinxDecoder
{
public:
    static constexpr int sampleRate = 16000;

    struct Options {
        double maxUtteranceSeconds = 20.0;
        SpeechPhraseSplitter::Limits phraseLimits = {};
    };

    // Loads the model; throws KadrelError::speechRecognitionFailed when it cannot.
    explicit PocketSphinxDecoder(const SpeechModelCatalog::ModelFiles &model);
    PocketSphinxDecoder(const SpeechModelCatalog::ModelFiles &model, Options options);
    ~PocketSphinxDecoder();
    PocketSphinxDecoder(const PocketSphinxDecoder &) = delete;
    PocketSphinxDecoder &operator=(const PocketSphinxDecoder &) = delete;

    // Decodes `count` samples (and at most as many again that are due to be
    // decoded once more after a cut); the phrases of utterances that ended are
    // appended to `results`. The results do not depend on how the stream is cut
    // into chunks.
    void process(const qint16 *samples, qsizetype count, std::vector<SpeechTranscriptionResult> &results);
    // Decodes what is left and ends the last utterance (after the final chunk).
    void finish(std::vector<SpeechTranscriptionResult> &results);

    // Frames (hundredths of a second) that went through the search: the speech
    // with a short lead and tail (and the audio decoded again after a cut in
    // continuous talk), not the pauses between utterances.
    qint64 framesSearched() const { return m_framesSearched; }

private:
    struct Word {
        QString text;
        double start; // seconds on the stream's clock
        double end;
        double confidence;
    };

    // Decodes whole tenths of a second of the kept samples, at most `budget` samples.
    void advance(qint64 budget, bool toTheEnd, std::vector<SpeechTranscriptionResult> &results);
    void startUtterance();
    std::vector<Word> endUtterance();
    void cutContinuousTalk(std::vector<SpeechTranscriptionResult> &results);
    void hand(const std::vector<Word> &words, std::vector<SpeechTranscriptionResult> &results) const;
    double lookBackSeconds() const;

    Options m_options;
    cmd_ln_s *m_config = nullptr;
    ps_decoder_s *m_decoder = nullptr;
    // Samples of the stream received, and how far the decoder has got through
    // them. After a cut in continuous talk the decoder goes back, and catches up
    // by decoding up to twice what each call brings.
    qint64 m_samples = 0;
    qint64 m_position = 0;
    // The samples from `m_recentStart` on: those not yet decoded and a few
    // seconds before them, to decode again after a cut.
    std::vector<qint16> m_recent;
    qint64 m_recentStart = 0;
    // Samples given to the decoder so far, which numbers its frames by them.
    qint64 m_fed = 0;
    // Where the utterance began, on the stream's clock and as fed.
    qint64 m_utteranceStart = 0;
    qint64 m_utteranceFedStart = 0;
    qint64 m_speechStart = 0;
    qint64 m_framesSearched = 0;
    bool m_inUtterance = false;
    bool m_heardSpeech = false;
};
