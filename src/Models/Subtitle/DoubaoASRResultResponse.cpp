/*
 * Reads a speech recognition result from JSON into utterances with their words, and writes it back
 * in the same shape. decode parses the bytes and hands over to fromJson, which goes down from the
 * result to its utterances, their words and additions. Each level checks that it has an object
 * before reading fields and passes on the path of keys that led there. Missing plain fields become
 * defaults, while additions and their fields stay absent.
 */
#include "Models/Subtitle/DoubaoASRResultResponse.h"

#include "Models/Subtitle/SubtitleJsonReader.h"

#include <nlohmann/json.hpp>

namespace R = SubtitleJsonReader;
using json = nlohmann::json;
using Path = R::Path;

namespace {

using Response = DoubaoASRResultResponse;

// Missing numbers become 0 and missing text becomes empty, so afterwards a word without a start
// time looks the same as one starting at 0.
Response::Word readWord(const json &j, const Path &path)
{
    R::requireObject(j, path);
    Response::Word word;
    word.blankDuration = R::optInteger(j, "blank_duration", path).value_or(0);
    word.endTime = R::optInteger(j, "end_time", path).value_or(0);
    word.startTime = R::optInteger(j, "start_time", path).value_or(0);
    word.text = R::optString(j, "text", path).value_or(QString());
    return word;
}

// Here absence is kept instead of being replaced by a default, which lets toJson leave the same
// keys out again. Scores, degrees and rates are read as text, not as numbers.
Response::Additions readAdditions(const json &j, const Path &path)
{
    R::requireObject(j, path);
    Response::Additions a;
    a.speaker = R::optString(j, "speaker", path);
    a.emotion = R::optString(j, "emotion", path);
    a.emotionDegree = R::optString(j, "emotion_degree", path);
    a.emotionDegreeScore = R::optString(j, "emotion_degree_score", path);
    a.emotionScore = R::optString(j, "emotion_score", path);
    a.gender = R::optString(j, "gender", path);
    a.genderScore = R::optString(j, "gender_score", path);
    a.speechRate = R::optString(j, "speech_rate", path);
    a.volume = R::optString(j, "volume", path);
    // The member and its key differ in name; toJson has to use the same "lid_lang" key.
    a.language = R::optString(j, "lid_lang", path);
    return a;
}

Response::Utterance readUtterance(const json &j, const Path &path)
{
    R::requireObject(j, path);
    Response::Utterance u;
    u.definite = R::optBoolean(j, "definite", path).value_or(false);
    u.endTime = R::optInteger(j, "end_time", path).value_or(0);
    u.startTime = R::optInteger(j, "start_time", path).value_or(0);
    u.text = R::optString(j, "text", path).value_or(QString());
    // An utterance without "words" keeps an empty list, which toJson writes as an empty array.
    if (const json *words = R::member(j, "words"))
        u.words = R::array<Response::Word>(*words, path + Path{QStringLiteral("words")}, readWord);
    u.additions = R::optional<Response::Additions>(j, "additions", path, readAdditions);
    return u;
}

// Leaves the key out when there is no value, so an absent field does not turn into null or an
// empty string.
void put(json &object, const char *key, const std::optional<QString> &value)
{
    if (value)
        object[key] = value->toStdString();
}

} // namespace

DoubaoASRResultResponse DoubaoASRResultResponse::decode(const QByteArray &bytes)
{
    return fromJson(R::parse(bytes));
}

DoubaoASRResultResponse DoubaoASRResultResponse::fromJson(const json &root)
{
    // The empty path stands for the document's root; the sections below start their own paths from
    // their key.
    const Path top;
    R::requireObject(root, top);
    Response response;
    // Both sections may be missing: an object with neither gives a response with its default
    // contents, not a failure.
    if (const json *info = R::member(root, "audio_info")) {
        const Path path{QStringLiteral("audio_info")};
        R::requireObject(*info, path);
        response.audioInfo.duration = R::optInteger(*info, "duration", path).value_or(0);
    }
    if (const json *result = R::member(root, "result")) {
        const Path path{QStringLiteral("result")};
        R::requireObject(*result, path);
        response.result.text = R::optString(*result, "text", path).value_or(QString());
        if (const json *utterances = R::member(*result, "utterances"))
            response.result.utterances =
                R::array<Utterance>(*utterances, path + Path{QStringLiteral("utterances")}, readUtterance);
    }
    return response;
}

// Defaults filled in while reading are written out explicitly. An utterance read from only a text
// "hi" is written with "definite" false, both times 0 and an empty "words" array.
json DoubaoASRResultResponse::toJson() const
{
    json utterances = json::array();
    for (const Utterance &u : result.utterances) {
        json words = json::array();
        for (const Word &w : u.words)
            words.push_back(json{{"blank_duration", w.blankDuration},
                                 {"end_time", w.endTime},
                                 {"start_time", w.startTime},
                                 {"text", w.text.toStdString()}});
        json out{{"definite", u.definite},
                 {"end_time", u.endTime},
                 {"start_time", u.startTime},
                 {"text", u.text.toStdString()},
                 {"words", std::move(words)}};
        // Additions that are present but hold no values are still written, as an empty object,
        // which keeps them distinct from absent ones.
        if (u.additions) {
            json a = json::object();
            put(a, "speaker", u.additions->speaker);
            put(a, "emotion", u.additions->emotion);
            put(a, "emotion_degree", u.additions->emotionDegree);
            put(a, "emotion_degree_score", u.additions->emotionDegreeScore);
            put(a, "emotion_score", u.additions->emotionScore);
            put(a, "gender", u.additions->gender);
            put(a, "gender_score", u.additions->genderScore);
            put(a, "speech_rate", u.additions->speechRate);
            put(a, "volume", u.additions->volume);
            put(a, "lid_lang", u.additions->language);
            out["additions"] = std::move(a);
        }
        utterances.push_back(std::move(out));
    }
    // nlohmann::json makes an object from a braced list only if every element is a pair starting
    // with a string. The doubled braces around "duration" matter: with single ones it would become
    // a two-element array.
    return json{{"audio_info", json{{"duration", audioInfo.duration}}},
                {"result", json{{"text", result.text.toStdString()}, {"utterances", std::move(utterances)}}}};
}
