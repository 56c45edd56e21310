#pragma once

#include "Services/Speech/SpeechModelCatalog.h"
#include "Services/Speech/SpeechTranscriptionResult.h"

#include <QtGlobal>

#include <vector>

struct ps_decoder_s;
struct cmd_ln_s;

// The pocketsphinx decoder over one installed model, fed 16 kHz mono signed 16-bit
// samples in chunks of any size.
//
// The stream is cut into utterances where the decoder's voice detector hears speech
// end (a pause of half a second, in silence or over a steady noise floor), or, in
// speech that never pauses, `maxUtteranceSeconds` after the speech began, so memory
// stays flat over long inputs. The pauses between utterances are not searched. Each
// utterance becomes one result whose runs are its words with their times in seconds
// from the start of the stream and their posterior probabilities as confidences.
// Fillers (silence, breath, noise) are left out.
//
// Not thread-safe; one thread at a time may use it (it may move between threads).
class PocketSphinxDecoder
{
public:
    static constexpr int sampleRate = 16000;

    struct Options {
        double maxUtteranceSeconds = 20.0;
    };

    // Loads the model; throws KadrelError::speechRecognitionFailed when it cannot.
    explicit PocketSphinxDecoder(const SpeechModelCatalog::ModelFiles &model);
    PocketSphinxDecoder(const SpeechModelCatalog::ModelFiles &model, Options options);
    ~PocketSphinxDecoder();
    PocketSphinxDecoder(const PocketSphinxDecoder &) = delete;
    PocketSphinxDecoder &operator=(const PocketSphinxDecoder &) = delete;

    // Decodes `count` samples; utterances that ended are appended to `results`.
    void process(const qint16 *samples, qsizetype count, std::vector<SpeechTranscriptionResult> &results);
    // Ends the last utterance (after the final chunk).
    void finish(std::vector<SpeechTranscriptionResult> &results);

    // Samples fed so far.
    qint64 samplesProcessed() const { return m_samples; }
    // Frames (hundredths of a second) that went through the search: the speech
    // with a short lead and tail, not the pauses between utterances.
    qint64 framesSearched() const { return m_framesSearched; }

private:
    void startUtterance();
    void endUtterance(std::vector<SpeechTranscriptionResult> &results);

    Options m_options;
    cmd_ln_s *m_config = nullptr;
    ps_decoder_s *m_decoder = nullptr;
    qint64 m_samples = 0;
    qint64 m_utteranceStart = 0;
    qint64 m_speechStart = 0;
    qint64 m_framesSearched = 0;
    bool m_inUtterance = false;
    bool m_heardSpeech = false;
};
