/*
 * Checks how a raw Doubao answer becomes a SubtitleDocument and which answers are refused. Helpers
 * build an envelope as bytes, decode it, and run it through VolcRawParser, handing back either the
 * document or the RecognitionParseError thrown on the way. The early tests fix the cleaning of
 * text, times and annotations, the fallbacks to the parse context and the order of the refusals.
 * The last one builds utterances with controlled pauses and checks where long ones are cut into
 * cues and how the lines break.
 */
#include "Services/Recognition/VolcRawParser.h"

#include "Localization/L10nKeys/Recognition.h"
#include "Localization/L10nKeys/Source.h"
#include "Localization/L10nRuntime.h"
#include "Services/Recognition/RecognitionParseError.h"
#include "support/EditorWindowFixture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <nlohmann/json.hpp>

namespace {

// An envelope as the Doubao run wraps a finished query, around `body`.
QByteArray envelopeBytes(const char *body, const char *status = "20000000", const char *capturedBy = "app")
{
    // The body is pasted in as JSON text, so a string body needs its own quotes, whereas status
    // and capturedBy are put between quotes here. A null body leaves the key out altogether: "{}"
    // gives raw an empty object as its body, nullptr gives raw only its format.
    return QByteArray(R"({"schema": "kadrel.recognition.raw/1", "capturedBy": ")") + capturedBy
           + R"(", "provider": {"id": "volcengine", "responseSchema": "volcengine.seedasr.auc/v1"},
                "upstream": {"statusCode": ")" + status + R"("}, "raw": {"format": "json")"
           + (body ? QByteArray(", \"body\": ") + body : QByteArray()) + "}}";
}

SubtitleDocument parse(const QByteArray &bytes, RecognitionParseContext context = {})
{
    // Decoding is part of the call, so errors about the envelope itself surface here as well as
    // those of the parser.
    return VolcRawParser().parse(RecognitionRawEnvelope::decode(bytes), context).document;
}

RecognitionParseError parseError(const QByteArray &bytes)
{
    // Only RecognitionParseError is caught; an exception of another type goes on and fails the
    // calling test.
    try {
        parse(bytes);
    } catch (const RecognitionParseError &e) {
        return e;
    }
    ADD_FAILURE() << "parsed: " << bytes.toStdString();
    // Reached only after the failure has been recorded; it merely gives the caller something to
    // compare.
    return RecognitionParseError::malformedBody({});
}

} // namespace

TEST(VolcRawParserTest, UtterancesBecomeCuesWithGapsAndWarningsInOrder)
{
    // Of five utterances the first two have no text left after trimming and give no cue. The other
    // three carry bad times, padded strings and unknown labels, each of which is mended or dropped
    // on its own without losing the cue.
    const SubtitleDocument doc = parse(envelopeBytes(R"({"audio_info": {"duration": 9000}, "result": {"utterances": [
        {"text": ""},
        {"text": "   ", "additions": {"lid_lang": "  "}},
        {"text": " hello ", "start_time": -40, "end_time": -10,
         "words": [{"text": "a", "start_time": 100, "end_time": 100}, {"text": "  ", "start_time": 1, "end_time": 2},
                   {"text": " b ", "start_time": -20, "end_time": 10}],
         "additions": {"speaker": " 1 ", "emotion": " Happy ", "emotion_score": "0.93", "gender": "Male",
                       "gender_score": " 0.5", "volume": "0.8", "lid_lang": " en "}},
        {"text": "x", "start_time": 500, "end_time": 300, "additions": {"emotion": "开心", "volume": "loud", "gender": "robot"}},
        {"text": "y", "additions": {"emotion": "bored", "emotion_score": " 0.9"}}]}})"),
                                       RecognitionParseContext{QStringLiteral("/nowhere/v.mp4"), std::nullopt,
                                                               QStringLiteral("zh-CN"), QStringLiteral("recognition.raw.json")});
    ASSERT_EQ(doc.cues.size(), 3u);
    const SubtitleCue &first = doc.cues[0];
    // Ids count positions in the answer, not the cues kept: the third utterance is c0003 although
    // it is the first cue.
    EXPECT_EQ(first.id, "c0003");
    EXPECT_EQ(first.text, "hello");
    // The cue times -40 and -10 are both raised to 0, whereas the word below keeps its start of
    // -20.
    EXPECT_EQ(first.startMs, 0);
    EXPECT_EQ(first.endMs, 0);
    ASSERT_TRUE(first.words);
    // The word "a" runs from 100 to 100 and has no length, and the blank word has no text, so only
    // "b" stays, trimmed.
    EXPECT_EQ(*first.words, (std::vector<SubtitleWord>{{-20, 10, "b"}}));
    EXPECT_EQ(first.speaker, (SubtitleSpeaker{"1", std::nullopt}));
    const auto &emotion = first.annotations->at("emotion");
    // The value is trimmed and lower-cased for use, while raw keeps the spelling of the answer,
    // trimmed only.
    EXPECT_EQ(emotion.stringValue(), "happy");
    EXPECT_EQ(emotion.raw, "Happy");
    EXPECT_EQ(emotion.score, 0.93);
    EXPECT_EQ(first.annotations->at("gender").stringValue(), "male");
    EXPECT_EQ(first.annotations->at("gender").raw, "Male");
    // A score with a leading space, " 0.5", does not count as a number and is left out, while
    // "0.93" above is read.
    EXPECT_FALSE(first.annotations->at("gender").score);
    EXPECT_EQ(first.annotations->at("volume").doubleValue(), 0.8);

    const SubtitleCue &second = doc.cues[1];
    EXPECT_EQ(second.id, "c0004");
    EXPECT_EQ(second.startMs, 500);
    // An end of 300 before a start of 500 is raised to the start, giving a cue of zero length
    // rather than a negative one.
    EXPECT_EQ(second.endMs, 500);
    EXPECT_EQ(second.annotations->at("emotion").stringValue(), "happy");
    // The Chinese label maps to the same value as "Happy" does, and raw still shows what was
    // answered.
    EXPECT_EQ(second.annotations->at("emotion").raw, "开心");
    // A volume that is no number leaves no annotation at all. An unknown gender or emotion keeps
    // its entry but has no value.
    EXPECT_FALSE(second.annotations->count("volume"));
    EXPECT_FALSE(second.annotations->at("gender").value);
    EXPECT_FALSE(doc.cues[2].annotations->at("emotion").value);
    EXPECT_FALSE(doc.cues[2].annotations->at("emotion").score);

    // The two utterances without text make up the first count. Equality covers the order of the
    // warnings too.
    EXPECT_EQ(doc.recognition, (SubtitleRecognition{false, std::vector<SubtitleRecognitionWarning>{
                                                               {"cue_text_empty", 2}, {"word_time_invalid", 2}}}));
    // The blank lid_lang of the second utterance is passed over, and " en ", trimmed, wins over
    // the zh-CN of the context.
    EXPECT_EQ(doc.language, "en");
    // Only the first of the three cues has words, which is not enough to report word timing.
    EXPECT_EQ(doc.capabilities.timing, SubtitleCapabilities::Timing::cue);
    EXPECT_TRUE(doc.capabilities.speaker && doc.capabilities.emotion && doc.capabilities.gender && doc.capabilities.volume);
    EXPECT_FALSE(doc.capabilities.confidence);
    EXPECT_EQ(doc.video.durationMs, 9000);
    // The context names a video that does not exist, so there is no size to report.
    EXPECT_FALSE(doc.video.sizeBytes);
    EXPECT_EQ(doc.source.recognizerId, "volcengine-direct");
    EXPECT_EQ(doc.source.displayName, L10nRuntime::text(L10nKeys::Source::volcengine));
    EXPECT_EQ(doc.source.rawFileName, "recognition.raw.json");
    EXPECT_EQ(doc.source.parserVersion, 1);
}

TEST(VolcRawParserTest, TimingLanguageSilenceAndRecogniser)
{
    // The single cue has words, so timing is by word. The captured-by value "Server" does not
    // match "server" used further down, so the recogniser is still the direct one.
    const SubtitleDocument words = parse(envelopeBytes(
        R"({"result": {"utterances": [{"text": "a", "words": [{"text": "a", "start_time": 0, "end_time": 5}]}]}})",
        "20000000", "Server"));
    EXPECT_EQ(words.capabilities.timing, SubtitleCapabilities::Timing::word);
    EXPECT_EQ(words.source.recognizerId, "volcengine-direct");
    // Neither the answer nor the context names a language, and none is made up.
    EXPECT_FALSE(words.language);
    // Without warnings the list is absent rather than empty, so the encoded document has no key
    // for it.
    EXPECT_EQ(words.recognition, (SubtitleRecognition{false, std::nullopt}));
    EXPECT_FALSE(nlohmann::json::parse(words.encoded().toStdString())["recognition"].contains("warnings"));

    // With this status the body is not needed as an answer: a plain string in its place still
    // gives a silent document. Language and duration then come from the context.
    const SubtitleDocument silent = parse(envelopeBytes(R"("not an answer")", "20000003", "server"),
                                          RecognitionParseContext{QString(), 4000, QStringLiteral("ja"), std::nullopt});
    EXPECT_TRUE(silent.cues.empty());
    EXPECT_EQ(silent.recognition, (SubtitleRecognition{true, std::nullopt}));
    EXPECT_EQ(silent.language, "ja");
    EXPECT_EQ(silent.video.durationMs, 4000);
    EXPECT_EQ(silent.source.recognizerId, "kadrel-cloud-volcengine");
}

TEST(VolcRawParserTest, Refusals)
{
    using E = RecognitionParseError;
    EXPECT_EQ(parseError(envelopeBytes(nullptr)), E::malformedBody(QStringLiteral("缺少 raw.body")));
    EXPECT_EQ(parseError(envelopeBytes("{}", "45000001")), E::unexpectedStatus(QStringLiteral("45000001")));
    // Neither a status nor a raw part is present, and the status is what gets reported, so it is
    // checked before the body.
    EXPECT_EQ(parseError(R"({"schema": "kadrel.recognition.raw/1", "provider": {"id": "volcengine", "responseSchema": "volcengine.seedasr.auc/v1"}})"),
              E::unexpectedStatus(QString()));
    // Only the kind of error is compared here and below, not its detail text. The body is first an
    // array in place of an object, then has a start time given as a string.
    EXPECT_EQ(parseError(envelopeBytes("[]")).errorCase(), E::Case::malformedBody);
    EXPECT_EQ(parseError(envelopeBytes(R"({"result": {"utterances": [{"start_time": "1"}]}})")).errorCase(),
              E::Case::malformedBody);
    // No provider is given either, so the schema must be checked first.
    EXPECT_EQ(parseError(R"({"schema": "kadrel.recognition.raw/2"})"), E::unsupportedEnvelopeSchema("kadrel.recognition.raw/2"));
    // The provider id is matched by exact case.
    EXPECT_EQ(parseError(R"({"schema": "kadrel.recognition.raw/1", "provider": {"id": "Volcengine", "responseSchema": "volcengine.seedasr.auc/v1"}})"),
              E::unsupportedProvider("Volcengine", "volcengine.seedasr.auc/v1"));

    // Equality takes in the details as well as the kind; the comparisons above would prove little
    // otherwise.
    EXPECT_NE(E::unsupportedProvider("a", "b"), E::unsupportedProvider("a", "c"));
    EXPECT_NE(E::malformedBody("a"), E::malformedBody("b"));
    EXPECT_EQ(E::unsupportedProvider("p", "s").errorDescription(),
              L10nRuntime::text(L10nKeys::Recognition::unsupportedProvider, {"p", "s"}));

    // Both the provider and the response schema must match exactly.
    EXPECT_TRUE(VolcRawParser::reads("volcengine", "volcengine.seedasr.auc/v1"));
    EXPECT_FALSE(VolcRawParser::reads("volcengine", ""));
    EXPECT_FALSE(VolcRawParser::reads("Volcengine", "volcengine.seedasr.auc/v1"));
    EXPECT_FALSE(VolcRawParser::reads("", "volcengine.seedasr.auc/v1"));
}

// What an answer says of itself (its format, provider, status) is quoted
// short in the texts that refuse it, however long it is.
TEST(VolcRawParserTest, RefusalsQuoteOnlyAnExcerptOfTheAnswer)
{
    const ScopedLanguage english(QStringLiteral("en"));
    // About a million characters, put in turn into the schema, the provider id and the status.
    const QByteArray huge(1 << 20, 'x');
    const QByteArray cases[] = {
        R"({"schema": ")" + huge + R"("})",
        R"({"schema": "kadrel.recognition.raw/1", "provider": {"id": ")" + huge + R"(", "responseSchema": "s"}})",
        envelopeBytes("{}", huge.constData()),
    };
    for (const QByteArray &bytes : cases) {
        const QString text = parseError(bytes).errorDescription();
        EXPECT_LT(text.size(), 1000) << text.left(100).toStdString();
        // At least 200 characters of the value must stand before the ellipsis, so the reader still
        // sees what was refused.
        EXPECT_TRUE(text.contains(QString(200, QLatin1Char('x')) + QStringLiteral("…"))) << text.left(100).toStdString();
    }
}

namespace {

struct Spoken {
    QString word;
    qint64 pauseBefore = 100; // ms
};

// An utterance of `text` starting at 1 s, its words (each 300 ms) after their pauses.
nlohmann::json utterance(const QString &text, const std::vector<Spoken> &words, const char *speaker = "1")
{
    nlohmann::json timed = nlohmann::json::array();
    // Running clock in milliseconds. With the default pause the first word spans 1100 to 1400 and
    // the second 1500 to 1800.
    qint64 at = 1000;
    for (const Spoken &w : words) {
        at += w.pauseBefore;
        timed.push_back({{"text", w.word.toStdString()}, {"start_time", at}, {"end_time", at + 300}});
        at += 300;
    }
    // The utterance begins 100 ms before a first word with the default pause and ends 200 ms after
    // the last, so its own times can be told from those of its words.
    return {{"text", text.toStdString()}, {"start_time", 1000}, {"end_time", at + 200}, {"words", timed},
            {"additions", {{"speaker", speaker}}}};
}

// The words of `text` as the answer lists them: split at spaces, punctuation
// left out, a pause of `longPause` before each word in `after`.
std::vector<Spoken> wordsOf(const QString &text, const QStringList &after = {}, qint64 longPause = 900)
{
    std::vector<Spoken> words;
    // A text without spaces is taken as Chinese and split into single characters, each one a word.
    const bool spaced = text.contains(QLatin1Char(' '));
    const QStringList pieces = spaced ? text.split(QLatin1Char(' '), Qt::SkipEmptyParts) : [&] {
        QStringList characters;
        for (const QChar c : text)
            characters.append(QString(c));
        return characters;
    }();
    for (QString piece : pieces) {
        // Stripping comes before the lookup in `after`, so a case names the bare word. A piece
        // that was only punctuation becomes empty and adds neither a word nor a pause.
        piece.remove(QRegularExpression(QStringLiteral("[\\p{P}]")));
        if (!piece.isEmpty())
            words.push_back({piece, after.contains(piece) ? longPause : 100});
    }
    return words;
}

} // namespace

TEST(VolcRawParserTest, UtterancesAreLaidOutInLinesAndThoseTooLongForTwoAreCutAtTheirWords)
{
    const QString english = QStringLiteral("The boats head out before six, and the gulls follow the last one in. "
                                           "By noon the harbour is quiet again and the nets are drying on the wall.");
    const QString chinese = QString::fromUtf8(
        "今天天气很好，我们一起去公园散步吧，然后回家吃饭。明天早上八点在学校门口集合，一起坐车去博物馆参观。");
    const QString fits = QStringLiteral("He said the stew was ready before the light had gone.");
    std::vector<Spoken> missing = wordsOf(english);
    // Takes "out" away from the words while the text still has it.
    missing.erase(missing.begin() + 3); // the words do not spell the text
    const struct {
        const char *what;
        nlohmann::json utterance;
        std::vector<const char *> cues; // lines joined by "|"
    } cases[] = {
        {"longer than two lines: cut at the longest pause, each piece in two lines",
         utterance(english, wordsOf(english, {QStringLiteral("By")})),
         {"The boats head out before six,|and the gulls follow the last one in.",
          "By noon the harbour is quiet again|and the nets are drying on the wall."}},
        {"Chinese: cut between characters at the pause, broken at its punctuation",
         utterance(chinese, wordsOf(chinese, {QString::fromUtf8("明")})),
         {"今天天气很好，我们一起去公园散步吧，|然后回家吃饭。", "明天早上八点在学校门口集合，|一起坐车去博物馆参观。"}},
        {"two lines hold it: one cue in two lines", utterance(fits, wordsOf(fits)),
         {"He said the stew was ready|before the light had gone."}},
        {"words that do not spell the text: one cue, in as few even lines as hold it", utterance(english, missing),
         {"The boats head out before six, and|the gulls follow the last one in.|By noon the harbour is quiet again|"
          "and the nets are drying on the wall."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const nlohmann::json body = {{"result", {{"utterances", nlohmann::json::array({c.utterance})}}}};
        const SubtitleDocument doc = parse(envelopeBytes(body.dump().c_str()));
        QStringList texts;
        for (const SubtitleCue &cue : doc.cues)
            texts.append(QString(cue.text).replace(QLatin1Char('\n'), QLatin1Char('|')));
        QStringList expected;
        for (const char *cue : c.cues)
            expected.append(QString::fromUtf8(cue));
        // The whole layout is compared as one string before the count is asserted, so a wrong cut
        // shows all the cues in the message.
        EXPECT_EQ(texts.join(QStringLiteral(" / ")).toStdString(), expected.join(QStringLiteral(" / ")).toStdString());
        // Later code indexes and counts on this size, so the test stops here if it is wrong.
        ASSERT_EQ(doc.cues.size(), c.cues.size());

        // The pieces follow each other inside the utterance's span, each with
        // its own words, the speaker, and an id of its own.
        const qint64 start = c.utterance["start_time"];
        const qint64 end = c.utterance["end_time"];
        EXPECT_EQ(doc.cues.front().startMs, start);
        EXPECT_EQ(doc.cues.back().endMs, end);
        EXPECT_EQ(doc.cues.front().id, "c0001");
        size_t words = 0;
        for (size_t i = 0; i < doc.cues.size(); ++i) {
            const SubtitleCue &cue = doc.cues[i];
            EXPECT_LT(cue.startMs, cue.endMs);
            if (i > 0) {
                // The first piece keeps the plain id and later ones are numbered from 2, so the
                // second is c0001-2.
                EXPECT_EQ(cue.id, QStringLiteral("c0001-%1").arg(i + 1));
                EXPECT_LE(doc.cues[i - 1].endMs, cue.startMs);
                // A later piece starts with its first word, not at the end of the pause's other
                // side. In the first case the 14 words up to "in" end at 1000 + 14 * 400 = 6600,
                // and after 900 ms "By" starts at 7500, as does the second cue.
                EXPECT_EQ(cue.startMs, cue.words->front().startMs);
            }
            EXPECT_EQ(cue.speaker, (SubtitleSpeaker{"1", std::nullopt}));
            ASSERT_TRUE(cue.words);
            words += cue.words->size();
        }
        // Summed over the pieces, the count must match the words given, so cutting at a pause
        // loses none. It holds for the uncut cue with the missing word as well.
        EXPECT_EQ(words, c.utterance["words"].size());
        EXPECT_EQ(doc.capabilities.timing, SubtitleCapabilities::Timing::word);
    }
}
