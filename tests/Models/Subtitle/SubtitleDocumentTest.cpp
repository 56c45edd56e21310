/*
 * Covers how a subtitle document is read from JSON, which errors refuse it and what it writes
 * back. Three helpers carry most of the cases: one decodes a literal, one encodes a document and
 * parses the result so that members are compared instead of bytes, and one hands back the decoding
 * error so that its kind and path can be checked. Unknown top-level members are gathered into
 * extensions on reading and return to the top level on writing, but they cannot replace a known
 * member. The last cases deal with date precision, non-finite numbers and the conversion of text
 * to numbers.
 */
#include "Models/Subtitle/SubtitleDocument.h"

#include "Foundation/JsonFileWriter.h"
#include "Models/Subtitle/SubtitleDecodingError.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace {

SubtitleDocument read(const char *json)
{
    return SubtitleDocument::decode(QByteArray(json));
}

nlohmann::json written(const SubtitleDocument &doc)
{
    return nlohmann::json::parse(doc.encoded().toStdString());
}

// Returns the error by value so a caller can look at several of its parts, which EXPECT_THROW does
// not allow. An exception of another type is not caught here.
SubtitleDecodingError failure(const char *json)
{
    try {
        read(json);
    } catch (const SubtitleDecodingError &e) {
        return e;
    }
    // The error returned below is only there to have something to return. Its kind and empty path
    // could match what a case expects, as they do for the truncated JSON further down, so this
    // line is what makes the test fail.
    ADD_FAILURE() << "read without error: " << json;
    return SubtitleDecodingError(SubtitleDecodingError::Kind::dataCorrupted, {}, {});
}

} // namespace

TEST(SubtitleDocumentTest, EmptyObjectReadsDefaultsAndWritesOnlyTheAlwaysWrittenKeys)
{
    const SubtitleDocument doc = read("{}");
    EXPECT_EQ(doc.schema, "kadrel.subtitle/1");
    EXPECT_EQ(doc.video, SubtitleVideoRef{});
    EXPECT_EQ(doc.source.kind, SubtitleSource::Kind::importFile);
    EXPECT_TRUE(doc.source.displayName.has_value());
    // An absent createdAt becomes the time of reading, so it can only be compared within a few
    // seconds.
    EXPECT_LE(std::llabs(doc.source.createdAt.secsTo(QDateTime::currentDateTimeUtc())), 5);
    EXPECT_EQ(doc.capabilities, SubtitleCapabilities{});
    EXPECT_TRUE(doc.cues.empty());
    EXPECT_FALSE(doc.language || doc.recognition || doc.extensions);

    const nlohmann::json out = written(doc);
    // The JSON library keeps object keys sorted, so the expected list is alphabetical and says
    // nothing about the order in the encoded text.
    std::vector<std::string> keys;
    for (auto it = out.begin(); it != out.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"capabilities", "cues", "schema", "source", "video"}));
}

TEST(SubtitleDocumentTest, ReadingRules)
{
    // A null list reads like an absent one.
    EXPECT_TRUE(read(R"({"cues": null})").cues.empty());
    const SubtitleCue empty = read(R"({"cues": [{}]})").cues.at(0);
    EXPECT_EQ(empty, SubtitleCue{});
    // The stored text is "import" although the case is named importFile; the failure table below
    // shows "importFile" being refused.
    EXPECT_EQ(read(R"({"source": {"kind": "import"}})").source.kind, SubtitleSource::Kind::importFile);
    EXPECT_EQ(SubtitleSource::kindText(read(R"({"source": {"kind": "import"}})").source.kind), "import");
    // A capabilities object that names only some members leaves the others false.
    const SubtitleCapabilities caps = read(R"({"capabilities": {"timing": "word"}})").capabilities;
    EXPECT_EQ(caps.timing, SubtitleCapabilities::Timing::word);
    EXPECT_FALSE(caps.speaker || caps.emotion || caps.gender || caps.volume || caps.confidence);
    EXPECT_EQ(read(R"({"recognition": {}})").recognition, (SubtitleRecognition{false, std::nullopt}));
    // A number with a zero fraction passes as an integer, whereas 1500.5 is refused below.
    EXPECT_EQ(read(R"({"cues": [{"startMs": 1500.0}]})").cues.at(0).startMs, 1500);
    EXPECT_EQ(read(R"({"source": {"createdAt": "2025-03-01T08:30:00Z"}})").source.createdAt,
              QDateTime(QDate(2025, 3, 1), QTime(8, 30), Qt::UTC));
}

TEST(SubtitleDocumentTest, FailuresNameKindAndPath)
{
    using K = SubtitleDecodingError::Kind;
    struct Case {
        const char *json;
        K kind;
        QString path;
    };
    // The kinds are told apart by cause: keyNotFound for a required member that is absent,
    // valueNotFound for an explicit null, typeMismatch for the wrong JSON type, and dataCorrupted
    // for a value of the right type that cannot be used. Paths count list elements from zero, so
    // the second cue gives cues.1.endMs. A wrong root or broken JSON has an empty path.
    const Case cases[] = {
        {R"({"cues": [{"startMs": "1"}]})", K::typeMismatch, "cues.0.startMs"},
        {R"({"cues": [{}, {"endMs": 1500.5}]})", K::dataCorrupted, "cues.1.endMs"},
        {R"({"cues": [{"words": [{"startMs": 0, "endMs": 1}]}]})", K::keyNotFound, "cues.0.words.0.text"},
        {R"({"cues": [{"speaker": {}}]})", K::keyNotFound, "cues.0.speaker.id"},
        {R"({"recognition": {"warnings": [{"code": null}]}})", K::valueNotFound, "recognition.warnings.0.code"},
        {R"({"video": {}})", K::keyNotFound, "video.path"},
        {R"({"source": {"kind": "importFile"}})", K::dataCorrupted, "source.kind"},
        {R"({"source": {"createdAt": "2025-03-01"}})", K::dataCorrupted, "source.createdAt"},
        {R"({"source": {"createdAt": "2025-03-01T08:30:00.5Z"}})", K::dataCorrupted, "source.createdAt"},
        {R"({"source": {"createdAt": 0}})", K::typeMismatch, "source.createdAt"},
        {R"({"capabilities": {"speaker": 1}})", K::typeMismatch, "capabilities.speaker"},
        {R"({"extensions": []})", K::typeMismatch, "extensions"},
        {R"({"cues": [{"startMs": 1e30}]})", K::dataCorrupted, "cues.0.startMs"},
        {R"([])", K::typeMismatch, ""},
        {R"({"cues": )", K::dataCorrupted, ""},
    };
    for (const Case &c : cases) {
        const SubtitleDecodingError e = failure(c.json);
        EXPECT_EQ(e.kind(), c.kind) << c.json;
        EXPECT_EQ(e.joinedPath(), c.path) << c.json;
    }
}

// A file's values are quoted short in the texts that refuse them, however long they are.
TEST(SubtitleDocumentTest, FailuresQuoteOnlyAnExcerptOfTheValue)
{
    // 1 << 20 is 1,048,576 characters, far beyond the limit of 1000 checked for the whole
    // description.
    const std::string huge(1 << 20, 'x');
    const std::string cases[] = {
        R"({"source": {"createdAt": ")" + huge + R"("}})",
        R"({"source": {"kind": ")" + huge + R"("}})",
        R"({"capabilities": {"timing": ")" + huge + R"("}})",
    };
    for (const std::string &json : cases) {
        const QString text = failure(json.c_str()).description();
        EXPECT_LT(text.size(), 1000) << json.substr(0, 40);
        // The excerpt must hold at least 200 characters of the value right before the ellipsis, so
        // cutting it shorter fails too.
        EXPECT_TRUE(text.contains(QString(200, QLatin1Char('x')) + QStringLiteral("…"))) << json.substr(0, 40);
    }
}

TEST(SubtitleDocumentTest, ExtensionsSurviveAtTopLevelAndKnownMembersWin)
{
    // The member "extra" appears both at the top level and inside extensions to settle which one
    // wins. A null member is kept as a null value and not dropped.
    const SubtitleDocument doc = read(R"({"extra": {"list": [1, true, null]}, "nothing": null,
        "extensions": {"fromExt": "x", "extra": 2, "cues": [{"text": "forged"}], "schema": "evil", "language": "xx"}})");
    ASSERT_TRUE(doc.extensions);
    EXPECT_EQ(doc.extensions->at("extra"), JSONValue::number(2)) << "the explicit extensions object wins";
    EXPECT_EQ(doc.extensions->at("nothing"), JSONValue::null());

    // Extensions are spread over the top level on writing. The forged cues and schema lose to the
    // document's own values, even though its cue list is empty.
    const nlohmann::json out = written(doc);
    EXPECT_FALSE(out.contains("extensions"));
    EXPECT_EQ(out["fromExt"], "x");
    EXPECT_EQ(out["nothing"], nullptr);
    EXPECT_EQ(out["schema"], "kadrel.subtitle/1");
    EXPECT_TRUE(out["cues"].empty());
    EXPECT_FALSE(out.contains("language")) << "an extension never stands in for an absent known member";

    const SubtitleDocument kept = read(R"({"extra": {"list": [1, true, null]}})");
    EXPECT_EQ(written(kept)["extra"], nlohmann::json::parse(R"({"list": [1, true, null]})"));

    // Both documents need the same fixed createdAt; otherwise each would take its own time of
    // reading, and the inequality could come from the date instead of x.
    const SubtitleDocument a = read(R"({"x": 1, "source": {"createdAt": "2025-03-01T08:30:00Z"}})");
    const SubtitleDocument b = read(R"({"x": 2, "source": {"createdAt": "2025-03-01T08:30:00Z"}})");
    EXPECT_NE(a, b);
    // 2.0 and 2 are the same extension value, and a whole number is written without a fraction.
    EXPECT_EQ(read(R"({"x": 2.0, "source": {"createdAt": "2025-03-01T08:30:00Z"}})"), b);
    EXPECT_EQ(written(b)["x"].dump(), "2");
}

TEST(SubtitleDocumentTest, LegacyCloudMarker)
{
    // The old marker is turned into the recognition member and used up: it neither lands in
    // extensions nor gets written again.
    const SubtitleDocument silent = read(R"({"kadrelCloud": {"silent": true}})");
    EXPECT_EQ(silent.recognition, (SubtitleRecognition{true, std::nullopt}));
    EXPECT_FALSE(silent.extensions);
    EXPECT_FALSE(written(silent).contains("kadrelCloud"));

    // An explicit recognition member takes precedence over the marker.
    EXPECT_FALSE(read(R"({"kadrelCloud": {"silent": true}, "recognition": {"silent": false}})").recognition->silent);
    // A marker whose silent is not a boolean is ignored without an error, and it is still kept out
    // of extensions.
    const SubtitleDocument text = read(R"({"kadrelCloud": {"silent": "yes"}})");
    EXPECT_FALSE(text.recognition);
    EXPECT_FALSE(text.extensions);
}

TEST(SubtitleDocumentTest, AnnotationsAndRoundTrip)
{
    const char *json = R"({"schema": "kadrel.subtitle/1", "language": "zh-CN",
        "video": {"path": "/v/a.mp4", "durationMs": 9000, "sizeBytes": 12, "modifiedAt": "2025-03-01T08:30:00Z"},
        "source": {"kind": "recognizer", "recognizerId": "r", "displayName": "D", "createdAt": "2025-03-01T08:30:00Z",
                   "rawFileName": "recognition.raw.json", "provider": "p", "responseSchema": "s", "parserVersion": 1},
        "capabilities": {"timing": "word", "speaker": true, "emotion": true},
        "cues": [{"id": "c0001", "startMs": 10, "endMs": 20, "text": "hi", "speaker": {"id": "spk_1"},
                  "confidence": 0.5, "words": [], "annotations": {"emotion": {"value": "happy", "score": 0.9, "raw": "Happy"},
                  "volume": {"value": "0.8"}, "gender": {"value": null, "raw": "x"}}}],
        "recognition": {"silent": false, "warnings": [{"code": "cue_text_empty", "count": 2}]}})";
    const SubtitleDocument doc = read(json);
    const SubtitleCue &cue = doc.cues.at(0);
    EXPECT_EQ(cue.speaker->displayName(), "spk_1");
    EXPECT_EQ(cue.annotations->at("emotion").stringValue(), "happy");
    // The annotation stores the text "0.8", which is converted to a number on request.
    EXPECT_EQ(cue.annotations->at("volume").doubleValue(), 0.8);
    EXPECT_FALSE(cue.annotations->at("gender").value) << "a null value reads as absent";
    // An empty word list is not the same as an absent one: it is kept on reading and written back
    // as an empty array.
    EXPECT_TRUE(cue.words && cue.words->empty());
    // Equality holds because the dates in the sample are whole seconds; the next test shows what
    // happens to a fraction.
    EXPECT_EQ(SubtitleDocument::decode(doc.encoded()), doc);
    EXPECT_TRUE(written(doc)["cues"][0]["words"].is_array());
}

TEST(SubtitleDocumentTest, FreshDatesLoseTheirFractionOnce)
{
    SubtitleDocument doc;
    // Moves the time to about 7 milliseconds past a full second, so there is a fraction to lose.
    // At .640 the sum is 7 - 640 + 1000 = 367, which lands on .007 of the next second. The few
    // milliseconds leave room for the clock being read twice.
    doc.source.createdAt = QDateTime::currentDateTimeUtc().addMSecs(7 - QDateTime::currentMSecsSinceEpoch() % 1000 + 1000);
    const SubtitleDocument once = SubtitleDocument::decode(doc.encoded());
    // Writing drops the milliseconds, so the first round trip changes the document and the second
    // has nothing left to change.
    EXPECT_NE(once, doc);
    EXPECT_EQ(SubtitleDocument::decode(once.encoded()), once);
}

TEST(SubtitleDocumentTest, NonFiniteNumbersAreRefusedOnWrite)
{
    SubtitleDocument doc;
    doc.cues.push_back(SubtitleCue{});
    // JSON has no way to write NaN or infinity, so encoding has to throw rather than store
    // something else.
    doc.cues[0].confidence = std::nan("");
    EXPECT_THROW(doc.encoded(), JsonWriteError);
    // Cleared so that the next throw can only come from the infinite number in extensions.
    doc.cues[0].confidence.reset();
    doc.extensions = std::map<QString, SubtitleJSONValue>{{QStringLiteral("x"), JSONValue::number(INFINITY)}};
    EXPECT_THROW(doc.encoded(), JsonWriteError);
}

TEST(SubtitleDocumentTest, DoubleValueFollowsTheCSyntax)
{
    using SubtitleJSONValues::doubleValue;
    EXPECT_EQ(doubleValue(JSONValue::string("0.93")), 0.93);
    // Hexadecimal and exponent forms are accepted, so "0x10" is 16 and "1e3" is 1000.
    EXPECT_EQ(doubleValue(JSONValue::string("0x10")), 16.0);
    EXPECT_EQ(doubleValue(JSONValue::string("1e3")), 1000.0);
    // Infinity is accepted as text here, although a document refuses to write it as a number.
    EXPECT_TRUE(std::isinf(*doubleValue(JSONValue::string("inf"))));
    // The whole text must be the number. C's strtod would skip the leading space and stop at the
    // trailing one, so both need to be rejected separately, as does empty text.
    EXPECT_FALSE(doubleValue(JSONValue::string(" 0.93")));
    EXPECT_FALSE(doubleValue(JSONValue::string("0.93 ")));
    EXPECT_FALSE(doubleValue(JSONValue::string("")));
    // A boolean does not count as 1, and a number is not turned into text; only text to number is
    // converted.
    EXPECT_FALSE(doubleValue(JSONValue::bool_(true)));
    EXPECT_FALSE(SubtitleJSONValues::stringValue(JSONValue::number(3)));
}
