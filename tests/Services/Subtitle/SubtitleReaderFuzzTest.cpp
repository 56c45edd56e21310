/*
 * Throws damaged copies of four well-formed fixtures at the subtitle and recognition readers. Each
 * test gives `fuzz` a fixture, a fixed seed and a lambda holding one chain of readers; `fuzz`
 * builds the inputs, runs the chain and sorts what it throws. The three error types of the readers
 * count as a proper end, and so does a normal return, so the tests do not look at what was read.
 * The chains go on past parsing into validation or re-encoding, so damage that still parses
 * reaches those steps as well.
 */
#include "Models/KadrelError.h"
#include "Models/Subtitle/RecognitionRawEnvelope.h"
#include "Models/Subtitle/SubtitleDecodingError.h"
#include "Services/Recognition/RecognitionParseError.h"
#include "Services/Recognition/VolcRawParser.h"
#include "Services/Subtitle/SubtitleImporter.h"
#include "Services/Subtitle/SubtitleImportValidator.h"
#include "support/JsonMutator.h"

#include <gtest/gtest.h>

#include <functional>

// Thousands of damaged inputs per reader: each must end in a result or in the
// reader's own error, never in a crash, a hang or an unexpected exception.
namespace {

constexpr int kMutations = 3000;

// The third cue leaves out the hours and has a one-digit fraction, and its text is multi-byte
// UTF-8, so damage also starts from the looser time form and can split a character.
const char *const srtFixture =
    "1\n00:00:01,500 --> 00:00:03,000\nHello there\n\n2\n00:00:04,000 --> 00:00:05,250\n"
    "Second line\nwith two\n\n3\n01:02,5 --> 01:03\n你好\n";
// The first cue has an identifier, a setting, a voice tag and an entity; the second has neither
// identifier nor hours. Both shapes are therefore open to damage.
const char *const vttFixture =
    "WEBVTT\n\nNOTE a note\n\nid-1\n00:00:05.000 --> 00:00:07.000 align:start\n<v Bob>Tom &amp; Jerry</v>\n\n"
    "00:08.000 --> 00:09.000\n&lt;b&gt;\n";
const char *const documentFixture = R"({"schema": "kadrel.subtitle/1", "language": "zh-CN",
    "video": {"path": "/v/a.mp4", "durationMs": 9000, "modifiedAt": "2025-03-01T08:30:00Z"},
    "source": {"kind": "manual", "createdAt": "2025-03-01T08:30:00Z", "parserVersion": 1},
    "capabilities": {"timing": "word", "speaker": true},
    "cues": [{"id": "c0001", "startMs": 10, "endMs": 20, "text": "hi", "speaker": {"id": "s"}, "confidence": 0.5,
              "words": [{"startMs": 10, "endMs": 15, "text": "h"}], "annotations": {"emotion": {"value": "happy", "score": 0.9}}}],
    "recognition": {"silent": false, "warnings": [{"code": "cue_text_empty", "count": 2}]}, "extra": [1, {"a": null}]})";
const char *const envelopeFixture = R"({"schema": "kadrel.recognition.raw/1", "capturedBy": "app",
    "provider": {"id": "volcengine", "model": "volc.seedasr.auc", "responseSchema": "volcengine.seedasr.auc/v1"},
    "upstream": {"transport": "http", "httpStatus": 200, "statusCode": "20000000"},
    "raw": {"format": "json", "body": {"audio_info": {"duration": 3000}, "result": {"text": "hi", "utterances": [
        {"text": "hi", "start_time": 0, "end_time": 900, "words": [{"text": "hi", "start_time": 0, "end_time": 900}],
         "additions": {"speaker": "1", "emotion": "happy", "volume": "0.5", "lid_lang": "en"}}]}}}})";

void fuzz(const char *fixture, std::uint64_t seed, const std::function<void(const QByteArray &)> &reader)
{
    JsonMutator mutator(seed);
    for (int i = 0; i < kMutations; ++i) {
        // Each round damages a fresh copy of the intact fixture, so changes do not pile up and
        // late rounds stay close enough to valid input to get past the first checks.
        const QByteArray input = mutator.mutate(QByteArray(fixture));
        try {
            reader(input);
        } catch (const KadrelError &) {
        } catch (const SubtitleDecodingError &) {
        } catch (const RecognitionParseError &) {
        } catch (const std::exception &e) {
            // Only the first 200 bytes are shown. The return ends the loop, so a broken reader
            // reports one failure instead of up to 3000.
            ADD_FAILURE() << "unexpected " << e.what() << " for input " << input.left(200).toStdString();
            return;
        }
    }
}

void readText(const QByteArray &bytes, bool vtt)
{
    // Bytes that do not decode to text are a legitimate end; there is nothing left for the parser
    // to read.
    const auto text = SubtitleImporter::decodeText(bytes);
    if (!text)
        return;
    SubtitleImportSource source;
    source.format = vtt ? SubtitleFileFormat::vtt : SubtitleFileFormat::srt;
    source.document.cues = (vtt ? SubtitleImporter::parseVTT(*text) : SubtitleImporter::parseSRT(*text)).cues;
    SubtitleImportValidator::validate(source, QStringLiteral("/v/a.mp4"), 10000);
}

} // namespace

TEST(SubtitleReaderFuzzTest, SRT)
{
    fuzz(srtFixture, 1, [](const QByteArray &b) { readText(b, false); });
}

TEST(SubtitleReaderFuzzTest, WebVTT)
{
    fuzz(vttFixture, 2, [](const QByteArray &b) { readText(b, true); });
}

TEST(SubtitleReaderFuzzTest, CanonicalJSON)
{
    fuzz(documentFixture, 3, [](const QByteArray &b) {
        const auto text = SubtitleImporter::decodeText(b);
        if (!text)
            return;
        const SubtitleImportSource source = SubtitleImporter::readCanonicalJSON(*text);
        SubtitleImportValidator::validate(source, QStringLiteral("/v/a.mp4"), 10000);
        // A document that was accepted is written and read once more, so the encoder also meets
        // the odd values a mutation left behind.
        SubtitleDocument::decode(source.document.encoded());
    });
}

TEST(SubtitleReaderFuzzTest, RawEnvelopeAndSeedASRParser)
{
    fuzz(envelopeFixture, 4, [](const QByteArray &b) {
        const RecognitionRawEnvelope envelope = RecognitionRawEnvelope::decode(b);
        // The envelope goes through its own encoder and back before the parser gets the first
        // decoded copy.
        RecognitionRawEnvelope::decode(envelope.encoded());
        VolcRawParser().parse(envelope, RecognitionParseContext{QStringLiteral("/v/a.mp4"), {}, {}, {}});
    });
}
