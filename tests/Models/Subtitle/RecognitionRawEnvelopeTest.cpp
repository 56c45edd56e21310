/*
 * Checks how raw recognition envelopes, the Doubao answer and the subtitle archive are read from
 * JSON and written back, along with the small rules behind cancel estimates, recognition stages
 * and display items. Envelope cases go through one helper that decodes a literal, and round trips
 * decode what was written and compare it with the first value. In the envelope and the Doubao
 * answer an absent member takes a default, while a value of the wrong type throws
 * SubtitleDecodingError instead of being defaulted.
 */
#include "Models/Subtitle/RecognitionRawEnvelope.h"

#include "Models/Subtitle/DoubaoASRResultResponse.h"
#include "Models/Subtitle/SubtitleArchive.h"
#include "Models/Subtitle/SubtitleDecodingError.h"
#include "Models/Subtitle/SubtitleDocument.h"
#include "Models/Subtitle/SubtitleItem.h"
#include "Models/SubtitleCancelBillingTier.h"
#include "Models/SubtitleRecognitionStage.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// Lets a decoding exception pass through, so the same helper serves the value checks and
// EXPECT_THROW.
RecognitionRawEnvelope envelope(const char *json)
{
    return RecognitionRawEnvelope::decode(QByteArray(json));
}

} // namespace

TEST(RecognitionRawEnvelopeTest, DefaultsAndUpstreamRule)
{
    const RecognitionRawEnvelope empty = envelope("{}");
    EXPECT_EQ(empty.schema, "");
    EXPECT_EQ(empty.provider, RecognitionRawEnvelope::Provider{});
    EXPECT_EQ(empty.raw.format, "json");
    EXPECT_FALSE(empty.raw.body);
    // The "http" default belongs to an absent upstream; an upstream object that is present but
    // empty leaves transport unset.
    EXPECT_EQ(empty.upstream.transport, "http");
    EXPECT_FALSE(envelope(R"({"upstream": {}})").upstream.transport);
    EXPECT_FALSE(envelope(R"({"raw": {"body": null}})").raw.body);
    EXPECT_EQ(envelope(R"({"upstream": {"httpStatus": 200}})").upstream.httpStatus, 200);
}

TEST(RecognitionRawEnvelopeTest, WrongTypesFailTheRead)
{
    // A number is refused for statusCode, a fraction or quoted digits for httpStatus. A root that
    // is not an object and text that is not JSON end in the same exception type.
    for (const char *json : {R"({"upstream": {"statusCode": 20000000}})", R"({"upstream": {"httpStatus": 200.5}})",
                             R"({"upstream": {"httpStatus": "200"}})", R"({"provider": {"id": {}}})", R"([1])",
                             R"({"capturedAt": 5})", "not json"})
        EXPECT_THROW(envelope(json), SubtitleDecodingError) << json;
}

TEST(RecognitionRawEnvelopeTest, WritesBackByTheRules)
{
    const RecognitionRawEnvelope e = envelope(R"({"schema": "kadrel.recognition.raw/1", "unknown": 1,
        "raw": {"body": {"start_time": 1520, "half": 1520.5, "b": 1, "a": 2}}})");
    const nlohmann::json out = nlohmann::json::parse(e.encoded().toStdString());
    EXPECT_FALSE(out.contains("unknown"));
    // The input had no upstream, so its default is written out, while the unset optional
    // httpStatus is left out rather than written as null.
    EXPECT_EQ(out["upstream"], nlohmann::json::parse(R"({"transport": "http"})"));
    // dump() exposes the number's written form: 1520 must not come back as 1520.0, and 1520.5 must
    // keep its fraction.
    EXPECT_EQ(out["raw"]["body"]["start_time"].dump(), "1520");
    EXPECT_EQ(out["raw"]["body"]["half"].dump(), "1520.5");
    EXPECT_EQ(out["provider"], nlohmann::json::parse(R"({"id": "", "responseSchema": ""})"));
    // Member order inside the body does not count for equality.
    EXPECT_EQ(envelope(R"({"raw": {"body": {"a": 2, "b": 1}}})"), envelope(R"({"raw": {"body": {"b": 1, "a": 2}}})"));
    EXPECT_EQ(RecognitionRawEnvelope::decode(e.encoded()), e);
}

TEST(DoubaoASRResultResponseTest, LenientDefaultsStrictTypes)
{
    const auto answer = DoubaoASRResultResponse::decode(R"({"result": {"utterances": [{"text": "a",
        "additions": {"speaker": "1", "lid_lang": "zh"}, "words": [{"text": "w"}]}]}, "extra": 1})");
    EXPECT_EQ(answer.audioInfo.duration, 0);
    // Must be fatal, since the next lines index the first utterance.
    ASSERT_EQ(answer.result.utterances.size(), 1u);
    EXPECT_EQ(answer.result.utterances[0].additions->language, "zh");
    EXPECT_EQ(DoubaoASRResultResponse::fromJson(answer.toJson()), answer);
    // Times must be whole numbers, so the text "1" and 12.5 both fail, and emotion_score refuses
    // the bare number 0.9.
    for (const char *json : {R"({"result": {"utterances": [{"start_time": "1"}]}})",
                             R"({"result": {"utterances": [{"end_time": 12.5}]}})",
                             R"({"result": {"utterances": [{"additions": {"emotion_score": 0.9}}]}})"})
        EXPECT_THROW(DoubaoASRResultResponse::decode(json), SubtitleDecodingError) << json;
}

TEST(SubtitleArchiveTest, ReadsTheNumericDateAndOptionalTask)
{
    const SubtitleArchive archive = SubtitleArchive::decode(R"({"videoPath": "/v.mp4", "recognizedAt": 0, "raw": {}})");
    // Zero counts from the start of 2001 in UTC, not from 1970.
    EXPECT_EQ(archive.recognizedAt, QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_FALSE(archive.taskId);
    EXPECT_FALSE(archive.toJson().contains("taskId"));
    EXPECT_THROW(SubtitleArchive::decode(R"({"videoPath": "/v.mp4", "recognizedAt": "2001-01-01T00:00:00Z", "raw": {}})"),
                 SubtitleDecodingError);
    // 1e300 is a valid JSON number but lies far outside the range of a date, so it has to throw
    // rather than be converted.
    EXPECT_THROW(SubtitleArchive::decode(R"({"videoPath": "/v.mp4", "recognizedAt": 1e300, "raw": {}})"),
                 SubtitleDecodingError);
}

TEST(SubtitleDisplayRecordsTest, BillingStagesAndItems)
{
    using T = SubtitleCancelBillingTier;
    using Pair = std::pair<long long, long long>;
    // An absent or negative amount counts as zero. Half gives the odd unit to the first part, so 7
    // splits into 4 and 3, and the two parts add up to the amount.
    EXPECT_EQ(estimate(T::half, std::nullopt), Pair(0, 0));
    EXPECT_EQ(estimate(T::half, -5), Pair(0, 0));
    EXPECT_EQ(estimate(T::half, 1), Pair(1, 0));
    EXPECT_EQ(estimate(T::half, 2), Pair(1, 1));
    EXPECT_EQ(estimate(T::half, 7), Pair(4, 3));
    EXPECT_EQ(estimate(T::free, 10), Pair(0, 0));
    EXPECT_EQ(estimate(T::full, 10), Pair(10, 0));

    EXPECT_EQ(fromRawValue<SubtitleRecognitionStage>(QStringLiteral("expired")), SubtitleRecognitionStage::expired);
    EXPECT_FALSE(fromRawValue<SubtitleRecognitionStage>(QStringLiteral("Expired")));
    EXPECT_TRUE(isTerminal(SubtitleRecognitionStage::canceled));
    EXPECT_FALSE(isTerminal(SubtitleRecognitionStage::canceling));

    SubtitleItem item;
    item.startTime = 2.0;
    item.endTime = 3.0;
    // The item spans 2.0 to 3.0, and a segment starting exactly at 3.0 only touches it. Starting
    // at 2.9 shares a tenth of a second and counts.
    EXPECT_FALSE(item.overlaps(CutSegment{0, 3.0, 5.0, 2.0}));
    EXPECT_TRUE(item.overlaps(CutSegment{0, 2.9, 5.0, 2.1}));

    SubtitleDocument doc;
    SubtitleCue cue;
    cue.startMs = 1500;
    cue.endMs = 2500;
    cue.speaker = SubtitleSpeaker{QStringLiteral("spk_1"), std::nullopt};
    cue.annotations = std::map<QString, SubtitleAnnotation>{
        {QStringLiteral("volume"), SubtitleAnnotation{JSONValue::string("0.5"), {}, {}, {}}},
        {QStringLiteral("emotion"), SubtitleAnnotation{JSONValue::number(1), {}, {}, {}}}};
    doc.cues = {cue};
    const auto items = SubtitleItem::fromDocument(doc);
    // The speaker has no name, so the item shows the id.
    EXPECT_EQ(items.at(0).speaker, "spk_1");
    // The volume annotation holds the text "0.5" and is converted to a number; the emotion
    // annotation holds a number, which is not turned into text, so emotion stays empty.
    EXPECT_EQ(items.at(0).volume, 0.5);
    EXPECT_FALSE(items.at(0).emotion);
    EXPECT_EQ(SubtitleItem::voiceRegions(items), (std::vector<WaveformRegion>{{1.5, 2.5}}));
}
