#include "Services/Speech/PocketSphinxDecoder.h"

#include "Models/KadrelError.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>

namespace {

// Frames per second of the acoustic features (the decoder's default frame rate).
constexpr double framesPerSecond = 100.0;

// After a cut in continuous talk, the decoder goes back at most this far to a
// pause between words, and at least `resumeSettleSeconds`: a word that ends
// closer to the cut than that was heard with too little audio after it.
constexpr double resumeLookBackSeconds = 3.0;
constexpr double resumeSettleSeconds = 1.0;

void silenceLibraryLog()
{
    // The library logs every setting and statistic to stderr by default.
    static std::once_flag once;
    std::call_once(once, [] { err_set_logfp(nullptr); });
}

// The library keeps one log file for the whole process and replaces it as
// each decoder starts ("-logfn"), closing the one before: two decoders
// starting at once on two threads close the same file twice, which can leave
// the C library's lock of its open files held and every later open hung.
// So decoders start one at a time.
std::mutex &startingDecoder()
{
    static std::mutex mutex;
    return mutex;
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
    const std::lock_guard starting(startingDecoder());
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

double PocketSphinxDecoder::lookBackSeconds() const
{
    // Half the cap at most, so every utterance moves the decoder on.
    return std::min(resumeLookBackSeconds, m_options.maxUtteranceSeconds / 2);
}

void PocketSphinxDecoder::startUtterance()
{
    ps_start_utt(m_decoder);
    m_inUtterance = true;
    m_heardSpeech = false;
    m_utteranceStart = m_position;
    m_utteranceFedStart = m_fed;
}

void PocketSphinxDecoder::process(const qint16 *samples, qsizetype count, std::vector<SpeechTranscriptionResult> &results)
{
    if (count <= 0)
        return;
    m_recent.insert(m_recent.end(), samples, samples + count);
    m_samples += count;
    advance(2 * qint64(count), false, results);
}

void PocketSphinxDecoder::finish(std::vector<SpeechTranscriptionResult> &results)
{
    advance(std::numeric_limits<qint64>::max(), true, results);
    if (m_inUtterance)
        hand(endUtterance(), results);
}

void PocketSphinxDecoder::advance(qint64 budget, bool toTheEnd, std::vector<SpeechTranscriptionResult> &results)
{
    // The voice detector is asked after every tenth of a second, so an utterance
    // ends close to where the speech does.
    constexpr qint64 step = sampleRate / 10;
    const auto maxSamples = qint64(m_options.maxUtteranceSeconds * sampleRate);
    while (budget > 0) {
        const qint64 n = std::min(step, m_samples - m_position);
        if (n <= 0 || (n < step && !toTheEnd))
            break;
        if (!m_inUtterance)
            startUtterance();
        ps_process_raw(m_decoder, m_recent.data() + (m_position - m_recentStart), size_t(n), FALSE, FALSE);
        m_position += n;
        m_fed += n;
        budget -= n;
        const bool inSpeech = ps_get_in_speech(m_decoder) != 0;
        if (inSpeech && !m_heardSpeech) {
            m_heardSpeech = true;
            m_speechStart = m_position;
        }
        if (!m_heardSpeech)
            continue;
        if (!inSpeech)
            hand(endUtterance(), results);
        // Talk that never pauses is cut after the cap (counted from where the speech
        // began, not from the silence before it) so memory stays flat.
        else if (m_position - m_speechStart >= maxSamples)
            cutContinuousTalk(results);
    }
    // Keep what a cut may go back to, dropping the rest a second at a time.
    const qint64 keepFrom = m_position - qint64((lookBackSeconds() + 0.5) * sampleRate);
    if (keepFrom - m_recentStart >= sampleRate) {
        m_recent.erase(m_recent.begin(), m_recent.begin() + (keepFrom - m_recentStart));
        m_recentStart = keepFrom;
    }
}

void PocketSphinxDecoder::cutContinuousTalk(std::vector<SpeechTranscriptionResult> &results)
{
    std::vector<Word> words = endUtterance();
    // The last words before the cut were heard without the audio after them. Keep
    // the words up to the longest pause that ends a word 1 to 3 seconds before the
    // cut (the latest of equal ones), and decode the rest again from there.
    const double cutAt = double(m_position) / sampleRate;
    const double lookBack = lookBackSeconds();
    const double earliest = std::max(cutAt - lookBack, double(m_recentStart) / sampleRate);
    const double latest = cutAt - std::min(resumeSettleSeconds, lookBack / 2);
    std::optional<size_t> kept;
    double widest = -1;
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i].end < earliest || words[i].end > latest)
            continue;
        const double next = i + 1 < words.size() ? words[i + 1].start : cutAt;
        if (next - words[i].end >= widest) {
            widest = next - words[i].end;
            kept = i + 1;
        }
    }
    if (!kept) {
        // No word ends near the cut (noise, or nothing the model knows): there is
        // nothing to decode again.
        hand(words, results);
        return;
    }
    const qint64 resume = std::clamp(qint64(std::llround(words[*kept - 1].end * sampleRate)), m_recentStart, m_position);
    words.resize(*kept);
    hand(words, results);
    m_position = resume;
    startUtterance();
    // The talk goes on from the pause: the cap counts from there.
    m_heardSpeech = true;
    m_speechStart = resume;
}

std::vector<PocketSphinxDecoder::Word> PocketSphinxDecoder::endUtterance()
{
    ps_end_utt(m_decoder);
    m_inUtterance = false;
    m_framesSearched += std::max(0, ps_get_n_frames(m_decoder));

    struct Segment {
        QString text;
        int startFrame;
        int endFrame;
        double confidence;
    };
    std::vector<Segment> segments;
    // Segment frames count the samples fed since the decoder was made (audio
    // decoded again after a cut counts twice): the first segment (the utterance's
    // opening silence) starts where the voice detector says the utterance began,
    // which it puts a fixed lead before the speech. After a cut in continuous talk
    // that lead reaches back past the cut, where no frame of this utterance was
    // taken, so the utterance starts at the cut instead.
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
        segments.push_back({text, startFrame, endFrame + 1, std::clamp(posterior, 0.0, 1.0)});
    }
    std::vector<Word> words;
    if (segments.empty())
        return words;

    const double fedStartedAt = double(m_utteranceFedStart) / sampleRate;
    const double shift = std::max(0.0, fedStartedAt - double(*origin) / framesPerSecond);
    const double toClock = double(m_utteranceStart - m_utteranceFedStart) / sampleRate;
    const auto seconds = [&](int frame) { return double(frame) / framesPerSecond + shift + toClock; };
    words.reserve(segments.size());
    for (const Segment &s : segments)
        words.push_back({s.text, seconds(s.startFrame), seconds(s.endFrame), s.confidence});
    return words;
}

void PocketSphinxDecoder::hand(const std::vector<Word> &words, std::vector<SpeechTranscriptionResult> &results) const
{
    if (words.empty())
        return;
    SpeechTranscriptionResult utterance;
    utterance.range = {words.front().start, words.back().end};
    for (const Word &w : words) {
        if (!utterance.runs.empty())
            utterance.runs.push_back({QStringLiteral(" "), std::nullopt, std::nullopt});
        utterance.runs.push_back({w.text, SpeechTranscriptionResult::TimeRange{w.start, w.end}, w.confidence});
    }
    for (SpeechTranscriptionResult &phrase : SpeechPhraseSplitter::split(utterance, m_options.phraseLimits))
        results.push_back(std::move(phrase));
}
