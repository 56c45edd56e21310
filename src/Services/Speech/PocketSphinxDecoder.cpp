#include "Services/Speech/PocketSphinxDecoder.h"

#include "Infrastructure/KadrelError.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// Frames per second of the acoustic features (the decoder's default frame rate).
constexpr double framesPerSecond = 100.0;

void silenceLibraryLog()
{
    // The library logs every setting and statistic to stderr by default.
    static std::once_flag once;
    std::call_once(once, [] { err_set_logfp(nullptr); });
}

// The dictionary word without its pronunciation variant ("read(2)" -> "read").
QString wordText(const char *word)
{
    QString text = QString::fromUtf8(word);
    const qsizetype paren = text.indexOf(QLatin1Char('('));
    if (paren > 0 && text.endsWith(QLatin1Char(')')))
        text.truncate(paren);
    return text;
}

// Silence, sentence marks and noise words ("<sil>", "</s>", "[NOISE]", "++BREATH++").
bool isFiller(const QString &word)
{
    return word.isEmpty() || word.startsWith(QLatin1Char('<')) || word.startsWith(QLatin1Char('['))
        || word.startsWith(QLatin1Char('+'));
}

} // namespace

PocketSphinxDecoder::PocketSphinxDecoder(const SpeechModelCatalog::ModelFiles &model)
    : PocketSphinxDecoder(model, Options{})
{
}

PocketSphinxDecoder::PocketSphinxDecoder(const SpeechModelCatalog::ModelFiles &model, Options options)
    : m_options(options)
{
    silenceLibraryLog();
    const QByteArray hmm = QFile::encodeName(model.acousticModel);
    const QByteArray lm = QFile::encodeName(model.languageModel);
    const QByteArray dict = QFile::encodeName(model.dictionary);
    // The front end's voice detector drops the frames between utterances, so the
    // search only runs over speech and an utterance ends where the speaker pauses
    // (half a second of silence or of a steady noise floor). At most 3,000 active
    // HMMs a frame: on spoken English this takes about 40 % less time than the
    // unbounded default and recognises as many words.
    m_config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
                           dict.constData(), "-remove_silence", "yes", "-maxhmmpf", "3000", "-logfn", "/dev/null",
                           nullptr);
    if (m_config)
        m_decoder = ps_init(m_config);
    if (!m_decoder) {
        if (m_config)
            cmd_ln_free_r(m_config);
        m_config = nullptr;
        throw KadrelError::speechRecognitionFailed(model.folder);
    }
}

PocketSphinxDecoder::~PocketSphinxDecoder()
{
    if (m_decoder)
        ps_free(m_decoder);
    if (m_config)
        cmd_ln_free_r(m_config);
}

void PocketSphinxDecoder::startUtterance()
{
    ps_start_utt(m_decoder);
    m_inUtterance = true;
    m_heardSpeech = false;
    m_utteranceStart = m_samples;
}

void PocketSphinxDecoder::process(const qint16 *samples, qsizetype count, std::vector<SpeechTranscriptionResult> &results)
{
    // The voice detector is asked after every tenth of a second, so an utterance
    // ends close to where the speech does.
    constexpr qsizetype step = sampleRate / 10;
    const auto maxSamples = qint64(m_options.maxUtteranceSeconds * sampleRate);
    for (qsizetype offset = 0; offset < count; offset += step) {
        const qsizetype n = std::min(step, count - offset);
        if (!m_inUtterance)
            startUtterance();
        ps_process_raw(m_decoder, samples + offset, size_t(n), FALSE, FALSE);
        m_samples += n;
        const bool inSpeech = ps_get_in_speech(m_decoder) != 0;
        if (inSpeech && !m_heardSpeech) {
            m_heardSpeech = true;
            m_speechStart = m_samples;
        }
        // Talk that never pauses is cut after the cap (counted from where the speech
        // began, not from the silence before it) so memory stays flat.
        if (m_heardSpeech && (!inSpeech || m_samples - m_speechStart >= maxSamples))
            endUtterance(results);
    }
}

void PocketSphinxDecoder::finish(std::vector<SpeechTranscriptionResult> &results)
{
    if (m_inUtterance)
        endUtterance(results);
}

void PocketSphinxDecoder::endUtterance(std::vector<SpeechTranscriptionResult> &results)
{
    ps_end_utt(m_decoder);
    m_inUtterance = false;
    m_framesSearched += std::max(0, ps_get_n_frames(m_decoder));

    struct Word {
        QString text;
        int startFrame;
        int endFrame;
        double confidence;
    };
    std::vector<Word> words;
    // Segment frames count from the start of the stream: the first segment (the
    // utterance's opening silence) starts where the voice detector says the
    // utterance began, which it puts a fixed lead before the speech. After a cut in
    // continuous talk that lead reaches back past the cut, where no frame of this
    // utterance was taken, so the utterance starts at the cut instead.
    std::optional<int> origin;
    logmath_t *logmath = ps_get_logmath(m_decoder);
    for (ps_seg_t *seg = ps_seg_iter(m_decoder); seg; seg = ps_seg_next(seg)) {
        int startFrame = 0;
        int endFrame = 0;
        ps_seg_frames(seg, &startFrame, &endFrame);
        origin = std::min(origin.value_or(startFrame), startFrame);
        const QString text = wordText(ps_seg_word(seg));
        if (isFiller(text))
            continue;
        int32 acoustic = 0, language = 0, backoff = 0;
        const double posterior = logmath_exp(logmath, ps_seg_prob(seg, &acoustic, &language, &backoff));
        words.push_back({text, startFrame, endFrame + 1, std::clamp(posterior, 0.0, 1.0)});
    }
    if (words.empty())
        return;

    const double startedAt = double(m_utteranceStart) / sampleRate;
    const double shift = std::max(0.0, startedAt - double(*origin) / framesPerSecond);
    const auto seconds = [&](int frame) { return double(frame) / framesPerSecond + shift; };
    SpeechTranscriptionResult result;
    result.range = {seconds(words.front().startFrame), seconds(words.back().endFrame)};
    for (const Word &w : words) {
        if (!result.runs.empty())
            result.runs.push_back({QStringLiteral(" "), std::nullopt, std::nullopt});
        result.runs.push_back({w.text, SpeechTranscriptionResult::TimeRange{seconds(w.startFrame), seconds(w.endFrame)},
                               w.confidence});
    }
    results.push_back(std::move(result));
}
