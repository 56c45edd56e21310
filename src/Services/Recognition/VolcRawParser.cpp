/*
 * Turns a stored recognition answer into a subtitle document. parse() checks the envelope and
 * status, decodes the body and passes the answer to makeDocument(), which sends each utterance
 * with text through makeCue() and then inPhrases(), where a long one may become several cues.
 * Capabilities are derived from the finished cues, so they must be computed after the utterance
 * loop. The counts of dropped texts and words gathered on the way end up as warnings in the
 * document instead of failing the parse.
 */
#include "Services/Recognition/VolcRawParser.h"

#include "Foundation/AppLog.h"
#include "Foundation/JsonInput.h"
#include "Localization/L10nKeys/Recognition.h"
#include "Localization/L10nKeys/Source.h"
#include "Localization/L10nRuntime.h"
#include "Models/Subtitle/SubtitleDecodingError.h"
#include "Models/Subtitle/SubtitleLineBreaker.h"
#include "Models/Subtitle/SubtitlePhraseCuts.h"
#include "Models/SubtitleJSONValue.h"
#include "Services/Recognition/RecognitionParseError.h"

#include <QHash>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

using Answer = DoubaoASRResultResponse;

// Maps English and Chinese labels to one English name each; several Chinese synonyms share a name.
// The lookup lower-cases the label first, so a key with a capital letter would never be found.
const QHash<QString, QString> &emotionAliases()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("neutral"), QStringLiteral("neutral")}, {QStringLiteral("平静"), QStringLiteral("neutral")},
        {QStringLiteral("中性"), QStringLiteral("neutral")},    {QStringLiteral("happy"), QStringLiteral("happy")},
        {QStringLiteral("开心"), QStringLiteral("happy")},      {QStringLiteral("高兴"), QStringLiteral("happy")},
        {QStringLiteral("快乐"), QStringLiteral("happy")},      {QStringLiteral("sad"), QStringLiteral("sad")},
        {QStringLiteral("悲伤"), QStringLiteral("sad")},        {QStringLiteral("难过"), QStringLiteral("sad")},
        {QStringLiteral("angry"), QStringLiteral("angry")},     {QStringLiteral("愤怒"), QStringLiteral("angry")},
        {QStringLiteral("生气"), QStringLiteral("angry")},      {QStringLiteral("surprise"), QStringLiteral("surprise")},
        {QStringLiteral("惊讶"), QStringLiteral("surprise")},   {QStringLiteral("惊喜"), QStringLiteral("surprise")},
        {QStringLiteral("fear"), QStringLiteral("fear")},       {QStringLiteral("恐惧"), QStringLiteral("fear")},
        {QStringLiteral("disgust"), QStringLiteral("disgust")}, {QStringLiteral("厌恶"), QStringLiteral("disgust")},
    };
    return table;
}

// Folds absent, empty and blank text into one absent result, so callers need a single test and the
// text they get is already trimmed.
std::optional<QString> trimmedNonEmpty(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString t = text->trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// An optional number of the answer's extras. "nan", "inf" or "1e400" read as
// numbers but no document can hold them, so they count as absent: the rest of
// the result still saves.
std::optional<double> finiteNumber(const QString &text, const char *field)
{
    const auto value = SubtitleJSONValues::parseDouble(text);
    if (value && !std::isfinite(*value)) {
        // The excerpt is held to 32 characters, so an overlong field cannot flood the log.
        qCWarning(AppLog::subtitle, "识别结果的 %s 不是有限数值（%s），按缺失处理", field, qUtf8Printable(text.left(32)));
        return std::nullopt;
    }
    return value;
}

std::optional<double> score(const std::optional<QString> &text, const char *field)
{
    return text ? finiteNumber(*text, field) : std::nullopt;
}

std::optional<SubtitleSpeaker> makeSpeaker(const std::optional<Answer::Additions> &additions)
{
    const auto id = additions ? trimmedNonEmpty(additions->speaker) : std::nullopt;
    if (!id)
        return std::nullopt;
    return SubtitleSpeaker{*id, std::nullopt};
}

// The label decides whether there is an annotation: a score without a label yields none. A known
// label gets a normalised value beside the raw one, so "Happy" gives value "happy" and raw
// "Happy". A label outside the table keeps only its raw text, and a score that is not finite is
// left out without losing the label.
std::optional<SubtitleAnnotation> makeEmotionAnnotation(const std::optional<Answer::Additions> &additions)
{
    const auto label = additions ? trimmedNonEmpty(additions->emotion) : std::nullopt;
    if (!label)
        return std::nullopt;
    SubtitleAnnotation a;
    const auto alias = emotionAliases().constFind(label->toLower());
    if (alias != emotionAliases().constEnd())
        a.value = SubtitleJSONValue::string(*alias);
    a.score = score(additions->emotionScore, "emotion_score");
    a.raw = *label;
    return a;
}

std::optional<SubtitleAnnotation> makeGenderAnnotation(const std::optional<Answer::Additions> &additions)
{
    const auto label = additions ? trimmedNonEmpty(additions->gender) : std::nullopt;
    if (!label)
        return std::nullopt;
    SubtitleAnnotation a;
    const QString lower = label->toLower();
    // Other labels leave the value unset, but the raw text is still recorded below.
    if (lower == QLatin1String("male") || lower == QLatin1String("female") || lower == QLatin1String("unknown"))
        a.value = SubtitleJSONValue::string(lower);
    a.score = score(additions->genderScore, "gender_score");
    a.raw = *label;
    return a;
}

std::optional<SubtitleAnnotation> makeVolumeAnnotation(const std::optional<Answer::Additions> &additions)
{
    const auto text = additions ? trimmedNonEmpty(additions->volume) : std::nullopt;
    if (!text)
        return std::nullopt;
    const auto value = finiteNumber(*text, "volume");
    // Here the number is the annotation itself, so without a finite one nothing is kept, unlike
    // emotion and gender, which survive a missing score.
    if (!value)
        return std::nullopt;
    SubtitleAnnotation a;
    a.value = SubtitleJSONValue::number(*value);
    a.raw = *text;
    return a;
}

// `index` is the utterance's place in the answer, not among the kept cues. When the second of
// three utterances is blank, the cues are therefore numbered 1 and 3. `skippedWords` is added to,
// not reset, so it can total a whole answer.
SubtitleCue makeCue(const Answer::Utterance &utterance, std::size_t index, const QString &text, qint64 &skippedWords)
{
    SubtitleCue cue;
    std::vector<SubtitleWord> words;
    for (const Answer::Word &word : utterance.words) {
        const QString wordText = word.text.trimmed();
        // A word needs text and a positive length: one running from 500 to 500 ms is dropped and
        // counted, as is a blank one. The utterance's text is untouched by this.
        if (!wordText.isEmpty() && word.startTime < word.endTime)
            words.push_back(SubtitleWord{word.startTime, word.endTime, wordText});
        else
            ++skippedWords;
    }
    std::map<QString, SubtitleAnnotation> annotations;
    if (auto a = makeEmotionAnnotation(utterance.additions))
        annotations.emplace(QStringLiteral("emotion"), std::move(*a));
    if (auto a = makeGenderAnnotation(utterance.additions))
        annotations.emplace(QStringLiteral("gender"), std::move(*a));
    if (auto a = makeVolumeAnnotation(utterance.additions))
        annotations.emplace(QStringLiteral("volume"), std::move(*a));

    cue.id = SubtitleCue::positionalId(qint64(index) + 1);
    cue.speaker = makeSpeaker(utterance.additions);
    // A negative start becomes 0 and an end before the start is raised to it, so a cue never runs
    // backwards: -200 to 300 becomes 0 to 300, and 5000 to 4000 becomes 5000 to 5000.
    cue.startMs = std::max<qint64>(utterance.startTime, 0);
    cue.endMs = std::max(utterance.endTime, cue.startMs);
    cue.text = text;
    // No usable words means the field stays unset instead of holding an empty list.
    if (!words.empty())
        cue.words = std::move(words);
    if (!annotations.empty())
        cue.annotations = std::move(annotations);
    return cue;
}

// A character that belongs to a word as the answer's words spell it (not
// white space, punctuation or a symbol).
bool inWord(QChar c)
{
    // QChar sees one UTF-16 unit at a time, so each half of a surrogate pair counts as part of a
    // word.
    return !c.isSpace() && !c.isPunct() && !c.isSymbol();
}

// Where each word lies in `text`: its letters, digits and marks, in order,
// case aside, whatever else lies between them passed over. None when a word
// is not where the one before it leaves off.
std::optional<std::vector<std::pair<qsizetype, qsizetype>>> locateWords(const QString &text,
                                                                         const std::vector<SubtitleWord> &words)
{
    // Ranges are half-open offsets into `text`, one per word. For "Hi, Bob" with the words "Hi"
    // and "Bob" they are 0 to 2 and 4 to 7, the comma and space being passed over.
    std::vector<std::pair<qsizetype, qsizetype>> found;
    qsizetype at = 0;
    for (const SubtitleWord &word : words) {
        qsizetype begin = -1;
        for (const QChar c : word.text) {
            // Punctuation is skipped on both sides, here in the word and below in the text, so
            // "dont" and "don't" match each other.
            if (!inWord(c))
                continue;
            while (at < text.size() && !inWord(text[at]))
                ++at;
            // The end test must come first, since text[at] is out of range once the text has run
            // out.
            if (at == text.size() || text[at].toCaseFolded() != c.toCaseFolded())
                return std::nullopt;
            if (begin < 0)
                begin = at;
            ++at;
        }
        if (begin < 0)
            return std::nullopt; // a word of punctuation alone: nowhere to cut around it
        found.emplace_back(begin, at);
    }
    return found;
}

// Where the text between two words is cut: at the first space after the
// earlier word (its closing punctuation stays with it), else before any
// opening punctuation of the later word, else right before it.
qsizetype cutBetween(const QString &text, qsizetype earlierEnd, qsizetype laterBegin)
{
    // In "Hi, Bob" the gap runs from 2 to 4 and the space at 3 is the cut, which leaves the comma
    // with "Hi".
    for (qsizetype i = earlierEnd; i < laterBegin; ++i)
        if (text[i].isSpace())
            return i;
    for (qsizetype i = earlierEnd; i < laterBegin; ++i)
        if (text[i].category() == QChar::Punctuation_Open || text[i].category() == QChar::Punctuation_InitialQuote)
            return i;
    // Without a space or opening mark, punctuation in the gap stays with the earlier word: "好，天"
    // is cut at 2, after the comma.
    return laterBegin;
}

// An utterance whose text does not fit two subtitle lines, cut in time into
// phrases at its words (SubtitlePhraseCuts; the answer already chose how
// long an utterance runs, so only its text decides), each with the text
// between its cuts, its words, and the utterance's speaker and annotations.
// The first piece keeps the utterance's id and start, the last its end; the
// later pieces' ids add "-2", "-3"... Each piece's text is laid out in lines.
// An utterance that fits, or whose words do not spell its text in order
// inside its span, is one cue as it was.
std::vector<SubtitleCue> inPhrases(SubtitleCue cue)
{
    // Moves the cue out, so its result has to be returned at once and `cue` not used again.
    const auto whole = [&] {
        cue.text = SubtitleLineBreaker::broken(cue.text);
        return std::vector<SubtitleCue>{std::move(cue)};
    };
    // Cuts fall between words, so fewer than two words leave nowhere to cut.
    if (SubtitleLineBreaker::fits(cue.text) || !cue.words || cue.words->size() < 2)
        return whole();
    const std::vector<SubtitleWord> &words = *cue.words;
    // Pieces take their inner start and end times from the words. A word outside the cue's span,
    // or one starting before its predecessor ends, could make pieces overlap or leave the span, so
    // such an utterance stays whole. Words that merely touch are accepted.
    for (size_t i = 0; i < words.size(); ++i) {
        const bool inSpan = words[i].startMs >= cue.startMs && words[i].endMs <= cue.endMs;
        if (!inSpan || (i > 0 && words[i].startMs < words[i - 1].endMs))
            return whole();
    }
    const auto located = locateWords(cue.text, words);
    if (!located)
        return whole();
    // cuts[i]: where the text of a phrase starting at word i begins (and of one ending before it ends).
    std::vector<qsizetype> cuts{0};
    for (size_t i = 1; i < words.size(); ++i)
        cuts.push_back(cutBetween(cue.text, (*located)[i - 1].second, (*located)[i].first));
    // The closing entry makes `cuts` one longer than `words`, so a phrase that ends with the last
    // word needs no special case. "Hi, Bob" gives 0, 3 and 7, hence the texts "Hi," and "Bob" once
    // trimmed.
    cuts.push_back(cue.text.size());
    const auto phraseText = [&](size_t from, size_t to) {
        return cue.text.mid(cuts[from], cuts[to] - cuts[from]).trimmed();
    };
    std::vector<SubtitlePhraseCuts::Word> times;
    // The cutter is given seconds where cues hold milliseconds: 1500 becomes 1.5.
    for (const SubtitleWord &word : words)
        times.push_back({double(word.startMs) / 1000.0, double(word.endMs) / 1000.0});
    const auto phrases =
        SubtitlePhraseCuts::cut(times, {std::numeric_limits<double>::infinity(), {}}, phraseText);
    if (phrases.size() < 2)
        return whole();

    std::vector<SubtitleCue> pieces;
    for (size_t p = 0; p < phrases.size(); ++p) {
        // `from` is the phrase's first word and `to` is one past its last.
        const auto [from, to] = phrases[p];
        // A copy, not a move: `cue` has to stay intact through the loop because phraseText reads
        // its text and later pieces take its id, speaker and annotations.
        SubtitleCue piece = cue;
        if (p > 0) {
            piece.id = cue.id + QStringLiteral("-%1").arg(p + 1);
            piece.startMs = words[from].startMs;
        }
        // A pause between two phrases belongs to neither: if one's last word ends at 1200 ms and
        // the next begins at 1500, the pieces end and start at just those times.
        if (p + 1 < phrases.size())
            piece.endMs = words[to - 1].endMs;
        piece.text = SubtitleLineBreaker::broken(phraseText(from, to));
        piece.words = std::vector<SubtitleWord>(words.begin() + qsizetype(from), words.begin() + qsizetype(to));
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

bool hasAnnotation(const SubtitleCue &cue, const QString &key)
{
    return cue.annotations && cue.annotations->count(key);
}

} // namespace

ParsedRecognition VolcRawParser::parse(const RecognitionRawEnvelope &envelope,
                                       const RecognitionParseContext &context) const
{
    // The envelope's own schema is checked first, before its provider and status fields are relied
    // on.
    if (envelope.schema != RecognitionRawEnvelope::currentSchema)
        throw RecognitionParseError::unsupportedEnvelopeSchema(envelope.schema);
    if (!reads(envelope.provider.id, envelope.provider.responseSchema))
        throw RecognitionParseError::unsupportedProvider(envelope.provider.id, envelope.provider.responseSchema);

    const QString status = envelope.upstream.statusCode.value_or(QString());
    DoubaoASRResultResponse answer;
    bool silent = false;
    if (status == silentStatus) {
        // The body is not read for a silent result, so `answer` stays as constructed and a
        // document is still built, marked as silent.
        silent = true;
    } else if (status == successStatus) {
        if (!envelope.raw.body)
            throw RecognitionParseError::malformedBody(QStringLiteral("缺少 raw.body"));
        // The body was not stored as JSON, and the message depends on why. Text within the
        // reader's limits is reported as not being JSON; text beyond them, or a body that is not a
        // string, gets the message about nesting depth and number range.
        if (envelope.raw.format != RecognitionRawEnvelope::jsonBodyFormat) {
            const QString *text = envelope.raw.body->asString();
            if (text && !JsonInput::exceedsLimits(text->toUtf8()))
                throw RecognitionParseError::malformedBody(L10nRuntime::text(L10nKeys::Recognition::bodyNotJSON));
            throw RecognitionParseError::malformedBody(
                QStringLiteral("raw.body 以 \"%1\" 形式保存：应答嵌套超过 %2 层或含有超出范围的数值，无法读取")
                    .arg(envelope.raw.format)
                    .arg(JsonInput::maxDepth));
        }
        // The decoding error is caught first so that its own description is used. Other standard
        // exceptions are converted as well, which keeps the promise that a parser throws
        // RecognitionParseError.
        try {
            answer = DoubaoASRResultResponse::fromJson(envelope.raw.body->toJson());
        } catch (const SubtitleDecodingError &e) {
            throw RecognitionParseError::malformedBody(e.description());
        } catch (const std::exception &e) {
            throw RecognitionParseError::malformedBody(QString::fromUtf8(e.what()));
        }
    } else {
        throw RecognitionParseError::unexpectedStatus(status);
    }

    // Any capturer other than "server" is recorded as a direct call.
    const QString recognizerId = envelope.capturedBy == QStringLiteral("server")
                                     ? QStringLiteral("kadrel-cloud-volcengine")
                                     : QStringLiteral("volcengine-direct");
    return ParsedRecognition{makeDocument(answer, context.videoPath, context.videoDurationMs,
                                          context.requestedLanguage, silent, context.rawFileName, recognizerId,
                                          std::nullopt)};
}

SubtitleDocument VolcRawParser::makeDocument(const DoubaoASRResultResponse &answer, const QString &videoPath,
                                             std::optional<qint64> videoDurationMs,
                                             const std::optional<QString> &requestedLanguage, bool silent,
                                             const std::optional<QString> &rawFileName,
                                             const QString &recognizerId,
                                             const std::optional<QString> &displayName)
{
    SubtitleDocument doc;
    qint64 emptyTexts = 0;
    qint64 skippedWords = 0;
    const auto &utterances = answer.result.utterances;
    // Only a starting size: phrase cutting can add cues beyond the number of utterances.
    doc.cues.reserve(utterances.size());
    for (std::size_t i = 0; i < utterances.size(); ++i) {
        const QString text = utterances[i].text.trimmed();
        if (text.isEmpty()) {
            // A blank utterance is counted once and never reaches makeCue(), so its words do not
            // add to skippedWords.
            ++emptyTexts;
            continue;
        }
        for (SubtitleCue &cue : inPhrases(makeCue(utterances[i], i, text, skippedWords)))
            doc.cues.push_back(std::move(cue));
    }

    SubtitleCapabilities &caps = doc.capabilities;
    const bool everyCueHasWords = std::all_of(doc.cues.begin(), doc.cues.end(),
                                              [](const SubtitleCue &c) { return c.words && !c.words->empty(); });
    // all_of is true for an empty list, so without the emptiness test a document with no cues
    // would claim word timing. A single cue without words lowers the whole document to cue timing.
    caps.timing = !doc.cues.empty() && everyCueHasWords ? SubtitleCapabilities::Timing::word
                                                         : SubtitleCapabilities::Timing::cue;
    // These flags work the other way from timing: one cue that has the information is enough. An
    // annotation counts even when it holds only a raw label.
    for (const SubtitleCue &cue : doc.cues) {
        caps.speaker = caps.speaker || cue.speaker.has_value();
        caps.emotion = caps.emotion || hasAnnotation(cue, QStringLiteral("emotion"));
        caps.gender = caps.gender || hasAnnotation(cue, QStringLiteral("gender"));
        caps.volume = caps.volume || hasAnnotation(cue, QStringLiteral("volume"));
    }

    // A kind of loss that did not occur adds no entry, and with no entries the list is absent, not
    // empty.
    std::vector<SubtitleRecognitionWarning> warnings;
    if (emptyTexts > 0)
        warnings.push_back({QStringLiteral("cue_text_empty"), emptyTexts});
    if (skippedWords > 0)
        warnings.push_back({QStringLiteral("word_time_invalid"), skippedWords});
    doc.recognition = SubtitleRecognition{silent, warnings.empty() ? std::nullopt
                                                                   : std::optional(std::move(warnings))};

    // The requested language is the fallback; the first utterance that names one replaces it. The
    // loop runs over the answer's utterances, not the cues, so a blank utterance can still supply
    // the language.
    doc.language = requestedLanguage;
    for (const auto &utterance : utterances) {
        if (const auto language = utterance.additions ? trimmedNonEmpty(utterance.additions->language) : std::nullopt) {
            doc.language = language;
            break;
        }
    }

    // The caller's duration wins whenever it is given, even over a different one in the answer.
    // The answer's is used only when positive, so a zero there leaves the duration unknown.
    std::optional<qint64> duration = videoDurationMs;
    if (!duration && answer.audioInfo.duration > 0)
        duration = answer.audioInfo.duration;
    doc.video = SubtitleVideoRef::ofFile(videoPath, duration);

    doc.source.kind = SubtitleSource::Kind::recognizer;
    doc.source.recognizerId = recognizerId;
    doc.source.displayName = displayName ? *displayName : L10nRuntime::text(L10nKeys::Source::volcengine);
    doc.source.createdAt = QDateTime::currentDateTimeUtc();
    doc.source.rawFileName = rawFileName;
    // Provider and format are constants because no envelope reaches this function, only the
    // decoded answer.
    doc.source.provider = RecognitionRawEnvelope::seedASRProvider;
    doc.source.responseSchema = RecognitionRawEnvelope::seedASRResponseSchema;
    doc.source.parserVersion = 1;
    return doc;
}
