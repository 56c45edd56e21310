/*
 * Converts a subtitle document between JSON bytes and its in-memory form. On the way in, decode
 * parses the bytes and fromJson hands the members to small readers, passing the path along so that
 * an error can name the exact place. On the way out, encoded calls toJson, which rebuilds the tree
 * from the matching writers. Readers and writers repeat the same member names, so a member added
 * to one side needs the other, and a new top-level member also needs an entry in knownKeys.
 */
#include "Models/Subtitle/SubtitleDocument.h"

#include "Foundation/ErrorTextExcerpt.h"
#include "Foundation/Iso8601WholeSeconds.h"
#include "Foundation/JsonFileWriter.h"
#include "Localization/L10nKeys/Source.h"
#include "Localization/L10nRuntime.h"
#include "Models/Subtitle/SubtitleJsonReader.h"

#include <QSet>

#include <nlohmann/json.hpp>

#include <cmath>

namespace R = SubtitleJsonReader;
using json = nlohmann::json;
using Path = R::Path;

namespace {

// Top-level names that fromJson handles itself. A member it reads that is missing from this table
// would also be collected as an extension, and so be held twice.
const char *const knownKeys[] = {"schema", "source", "video", "language", "capabilities",
                                 "cues", "recognition", "extensions"};

// The enum readers fail through this. Because it does not return, they can dereference the parsed
// value right after their check.
[[noreturn]] void corrupted(const Path &path, const QString &detail)
{
    throw SubtitleDecodingError(SubtitleDecodingError::Kind::dataCorrupted, path, detail);
}

// Once a video object is given, its path is required. A document without a video does not get
// here: fromJson puts a default reference in its place.
SubtitleVideoRef readVideo(const json &j, const Path &path)
{
    R::requireObject(j, path);
    SubtitleVideoRef video;
    video.path = R::string(R::required(j, "path", path), path + Path{QStringLiteral("path")});
    video.durationMs = R::optInteger(j, "durationMs", path);
    video.sizeBytes = R::optInteger(j, "sizeBytes", path);
    video.modifiedAt = R::optDate(j, "modifiedAt", path);
    return video;
}

SubtitleSource readSource(const json &j, const Path &path)
{
    R::requireObject(j, path);
    SubtitleSource source;
    // An absent kind keeps the default of SubtitleSource, while a text that kindFromText does not
    // know fails the whole read.
    if (const auto kind = R::optString(j, "kind", path)) {
        const auto parsed = SubtitleSource::kindFromText(*kind);
        if (!parsed)
            corrupted(path + Path{QStringLiteral("kind")}, QStringLiteral("unknown source kind \"%1\"").arg(ErrorTextExcerpt::of(*kind)));
        source.kind = *parsed;
    }
    source.recognizerId = R::optString(j, "recognizerId", path);
    source.displayName = R::optString(j, "displayName", path);
    // Without a date the source gets the time of this read, so decoding the same bytes twice can
    // give two different values.
    source.createdAt = R::optDate(j, "createdAt", path).value_or(QDateTime::currentDateTimeUtc());
    source.rawFileName = R::optString(j, "rawFileName", path);
    source.provider = R::optString(j, "provider", path);
    source.responseSchema = R::optString(j, "responseSchema", path);
    source.parserVersion = R::optInteger(j, "parserVersion", path);
    return source;
}

SubtitleCapabilities readCapabilities(const json &j, const Path &path)
{
    R::requireObject(j, path);
    SubtitleCapabilities caps;
    // Same rule as for the source kind: an absent timing keeps the default, and an unknown one is
    // reported at capabilities.timing.
    if (const auto timing = R::optString(j, "timing", path)) {
        const auto parsed = SubtitleCapabilities::timingFromText(*timing);
        if (!parsed)
            corrupted(path + Path{QStringLiteral("timing")}, QStringLiteral("unknown timing \"%1\"").arg(ErrorTextExcerpt::of(*timing)));
        caps.timing = *parsed;
    }
    caps.speaker = R::optBoolean(j, "speaker", path).value_or(false);
    caps.emotion = R::optBoolean(j, "emotion", path).value_or(false);
    caps.gender = R::optBoolean(j, "gender", path).value_or(false);
    caps.volume = R::optBoolean(j, "volume", path).value_or(false);
    caps.confidence = R::optBoolean(j, "confidence", path).value_or(false);
    return caps;
}

// Unlike a cue, a word has no fallback values: a missing time or text fails the whole document.
SubtitleWord readWord(const json &j, const Path &path)
{
    R::requireObject(j, path);
    SubtitleWord word;
    word.startMs = R::integer(R::required(j, "startMs", path), path + Path{QStringLiteral("startMs")});
    word.endMs = R::integer(R::required(j, "endMs", path), path + Path{QStringLiteral("endMs")});
    word.text = R::string(R::required(j, "text", path), path + Path{QStringLiteral("text")});
    return word;
}

SubtitleSpeaker readSpeaker(const json &j, const Path &path)
{
    R::requireObject(j, path);
    SubtitleSpeaker speaker;
    speaker.id = R::string(R::required(j, "id", path), path + Path{QStringLiteral("id")});
    // A missing name stays unset instead of becoming an empty text; only the id is required.
    speaker.name = R::optString(j, "name", path);
    return speaker;
}

SubtitleAnnotation readAnnotation(const json &j, const Path &path)
{
    R::requireObject(j, path);
    SubtitleAnnotation annotation;
    annotation.value = R::optional<SubtitleJSONValue>(j, "value", path, R::anyValue);
    annotation.score = R::optNumber(j, "score", path);
    annotation.raw = R::optString(j, "raw", path);
    annotation.unit = R::optString(j, "unit", path);
    return annotation;
}

SubtitleCue readCue(const json &j, const Path &path)
{
    R::requireObject(j, path);
    SubtitleCue cue;
    // These four have fallbacks, so a cue given as {} still loads, with empty texts and both times
    // at 0. The start is not compared with the end.
    cue.id = R::optString(j, "id", path).value_or(QString());
    cue.startMs = R::optInteger(j, "startMs", path).value_or(0);
    cue.endMs = R::optInteger(j, "endMs", path).value_or(0);
    cue.text = R::optString(j, "text", path).value_or(QString());
    cue.speaker = R::optional<SubtitleSpeaker>(j, "speaker", path, readSpeaker);
    cue.confidence = R::optNumber(j, "confidence", path);
    // The path handed to the lambda is that of the array, so a bad word is reported at a place
    // such as cues.2.words.0.text.
    cue.words = R::optional<std::vector<SubtitleWord>>(j, "words", path, [](const json &v, const Path &p) {
        return R::array<SubtitleWord>(v, p, readWord);
    });
    // Annotation names are open: an unfamiliar one is kept, and only the shape of its entry is
    // checked. The name joins the path, so a bad score is reported at, say,
    // cues.0.annotations.emotion.score.
    cue.annotations = R::optional<std::map<QString, SubtitleAnnotation>>(
        j, "annotations", path, [](const json &v, const Path &p) {
            R::requireObject(v, p);
            std::map<QString, SubtitleAnnotation> out;
            for (auto it = v.begin(); it != v.end(); ++it) {
                const QString key = QString::fromStdString(it.key());
                out.emplace(key, readAnnotation(it.value(), p + Path{key}));
            }
            return out;
        });
    return cue;
}

SubtitleRecognitionWarning readWarning(const json &j, const Path &path)
{
    R::requireObject(j, path);
    SubtitleRecognitionWarning warning;
    warning.code = R::string(R::required(j, "code", path), path + Path{QStringLiteral("code")});
    // The count stays unset when none is given, so that an unknown count and a count of 0 remain
    // distinct.
    warning.count = R::optInteger(j, "count", path);
    return warning;
}

SubtitleRecognition readRecognition(const json &j, const Path &path)
{
    R::requireObject(j, path);
    SubtitleRecognition recognition;
    // An absent flag reads as not silent. Absent warnings stay unset, which is not the same as an
    // empty list, and writeRecognition keeps that difference.
    recognition.silent = R::optBoolean(j, "silent", path).value_or(false);
    recognition.warnings = R::optional<std::vector<SubtitleRecognitionWarning>>(
        j, "warnings", path, [](const json &v, const Path &p) {
            return R::array<SubtitleRecognitionWarning>(v, p, readWarning);
        });
    return recognition;
}

// nlohmann::json holds strings as UTF-8 in std::string, so QString values are converted here
// before they go into the tree.
json text(const QString &value)
{
    return value.toStdString();
}

// JSON cannot express NaN or infinity, and nlohmann's dump would silently write null for them.
// Throwing here stops the write instead; `what` says in the message where the number was.
double finite(double value, const char *what)
{
    if (!std::isfinite(value))
        throw JsonWriteError(QStringLiteral("non-finite number in %1").arg(QLatin1String(what)));
    return value;
}

json writeVideo(const SubtitleVideoRef &video)
{
    json j = json::object();
    j["path"] = text(video.path);
    // Unset members are left out rather than written as null, so they come back unset.
    if (video.durationMs)
        j["durationMs"] = *video.durationMs;
    if (video.sizeBytes)
        j["sizeBytes"] = *video.sizeBytes;
    if (video.modifiedAt)
        j["modifiedAt"] = text(Iso8601WholeSeconds::format(*video.modifiedAt));
    return j;
}

json writeSource(const SubtitleSource &source)
{
    json j = json::object();
    j["kind"] = text(SubtitleSource::kindText(source.kind));
    if (source.recognizerId)
        j["recognizerId"] = text(*source.recognizerId);
    if (source.displayName)
        j["displayName"] = text(*source.displayName);
    // Only whole seconds are written, so a createdAt taken from the clock loses its milliseconds
    // after a write and a read.
    j["createdAt"] = text(Iso8601WholeSeconds::format(source.createdAt));
    if (source.rawFileName)
        j["rawFileName"] = text(*source.rawFileName);
    if (source.provider)
        j["provider"] = text(*source.provider);
    if (source.responseSchema)
        j["responseSchema"] = text(*source.responseSchema);
    if (source.parserVersion)
        j["parserVersion"] = *source.parserVersion;
    return j;
}

json writeCapabilities(const SubtitleCapabilities &caps)
{
    // False flags are written too, so the output does not lean on the reader's defaults. nlohmann
    // makes an object of this list because its entries are pairs starting with a string; one entry
    // of another shape would turn it into an array.
    return json{{"timing", text(SubtitleCapabilities::timingText(caps.timing))},
                {"speaker", caps.speaker},
                {"emotion", caps.emotion},
                {"gender", caps.gender},
                {"volume", caps.volume},
                {"confidence", caps.confidence}};
}

// The counterpart of readCue. The id, the times and the text are written even when empty or zero,
// the other parts only when set.
json writeCue(const SubtitleCue &cue)
{
    json j = json::object();
    j["id"] = text(cue.id);
    j["startMs"] = cue.startMs;
    j["endMs"] = cue.endMs;
    j["text"] = text(cue.text);
    if (cue.speaker) {
        json speaker = json::object();
        speaker["id"] = text(cue.speaker->id);
        if (cue.speaker->name)
            speaker["name"] = text(*cue.speaker->name);
        j["speaker"] = std::move(speaker);
    }
    if (cue.confidence)
        j["confidence"] = finite(*cue.confidence, "a cue's confidence");
    // A list that is set but empty is written as [], which keeps it apart from a cue without word
    // timing.
    if (cue.words) {
        json words = json::array();
        for (const SubtitleWord &word : *cue.words)
            words.push_back(json{{"startMs", word.startMs}, {"endMs", word.endMs}, {"text", text(word.text)}});
        j["words"] = std::move(words);
    }
    if (cue.annotations) {
        json annotations = json::object();
        for (const auto &[key, annotation] : *cue.annotations) {
            json a = json::object();
            // A value holding JSON null is skipped like an unset one. An annotation with nothing
            // to write still leaves an empty object under its name.
            if (annotation.value && !annotation.value->isNull())
                a["value"] = annotation.value->toJson();
            if (annotation.score)
                a["score"] = finite(*annotation.score, "an annotation's score");
            if (annotation.raw)
                a["raw"] = text(*annotation.raw);
            if (annotation.unit)
                a["unit"] = text(*annotation.unit);
            annotations[key.toStdString()] = std::move(a);
        }
        j["annotations"] = std::move(annotations);
    }
    return j;
}

json writeRecognition(const SubtitleRecognition &recognition)
{
    json j = json::object();
    j["silent"] = recognition.silent;
    if (recognition.warnings) {
        json warnings = json::array();
        for (const SubtitleRecognitionWarning &warning : *recognition.warnings) {
            json w = json::object();
            w["code"] = text(warning.code);
            if (warning.count)
                w["count"] = *warning.count;
            warnings.push_back(std::move(w));
        }
        j["warnings"] = std::move(warnings);
    }
    return j;
}

} // namespace

SubtitleSource SubtitleDocument::defaultSource()
{
    SubtitleSource source;
    source.kind = SubtitleSource::Kind::importFile;
    // The label is looked up once and stored as text, so a later change of the interface language
    // leaves it as it was.
    source.displayName = L10nRuntime::text(L10nKeys::Source::fileImport);
    source.createdAt = QDateTime::currentDateTimeUtc();
    return source;
}

SubtitleDocument SubtitleDocument::decode(const QByteArray &bytes)
{
    return fromJson(R::parse(bytes));
}

// The order matters: the document's own members come first, then leftover top-level members, then
// the explicit extensions, and last the marker, which needs both the recognition and the finished
// extensions.
SubtitleDocument SubtitleDocument::fromJson(const json &root)
{
    const Path top;
    R::requireObject(root, top);
    SubtitleDocument doc;
    // Another schema text is kept as read and not refused; only a missing one becomes
    // currentSchema.
    doc.schema = R::optString(root, "schema", top).value_or(currentSchema);
    doc.video = R::optional<SubtitleVideoRef>(root, "video", top, readVideo).value_or(SubtitleVideoRef{});
    doc.language = R::optString(root, "language", top);
    // Written as a branch because value_or would run defaultSource, with its text lookup and clock
    // reading, even when the document has a source.
    if (auto source = R::optional<SubtitleSource>(root, "source", top, readSource))
        doc.source = std::move(*source);
    else
        doc.source = defaultSource();
    doc.capabilities =
        R::optional<SubtitleCapabilities>(root, "capabilities", top, readCapabilities).value_or(SubtitleCapabilities{});
    // A missing or null member leaves the list empty.
    if (const json *cues = R::member(root, "cues"))
        doc.cues = R::array<SubtitleCue>(*cues, Path{QStringLiteral("cues")}, readCue);
    doc.recognition = R::optional<SubtitleRecognition>(root, "recognition", top, readRecognition);

    std::map<QString, SubtitleJSONValue> extensions;
    for (auto it = root.begin(); it != root.end(); ++it) {
        bool known = false;
        // The key is a std::string, so == compares characters and not pointers. With eight names a
        // plain scan is enough.
        for (const char *key : knownKeys)
            known = known || it.key() == key;
        if (known)
            continue;
        const QString key = QString::fromStdString(it.key());
        try {
            extensions.insert_or_assign(key, R::anyValue(it.value(), Path{key}));
        } catch (const SubtitleDecodingError &) {
            // An extra member we cannot hold is dropped rather than failing the document.
        }
    }
    // These entries come second and replace a leftover member of the same name: with "note": 1 at
    // the top and "note": 2 in here, 2 is kept. Unlike above, a value that cannot be held fails
    // the read.
    if (const json *explicitExtensions = R::member(root, "extensions")) {
        const Path path{QStringLiteral("extensions")};
        R::requireObject(*explicitExtensions, path);
        for (auto it = explicitExtensions->begin(); it != explicitExtensions->end(); ++it) {
            const QString key = QString::fromStdString(it.key());
            extensions.insert_or_assign(key, R::anyValue(it.value(), path + Path{key}));
        }
    }

    // Older cloud results marked a silent recording with a top-level marker.
    const auto marker = extensions.find(QStringLiteral("kadrelCloud"));
    // The marker counts only when the document has no recognition of its own, but it is erased
    // either way, so toJson does not write it back.
    if (marker != extensions.end()) {
        if (!doc.recognition) {
            if (const auto *object = marker->second.asObject()) {
                const auto silent = object->find(QStringLiteral("silent"));
                // The test is whether there is a boolean, not whether it is true: an explicit
                // false also creates a recognition, with silent off and warnings unset.
                if (silent != object->end() && silent->second.asBool())
                    doc.recognition = SubtitleRecognition{*silent->second.asBool(), std::nullopt};
            }
        }
        extensions.erase(marker);
    }
    // Without extras the member stays unset instead of holding an empty map, as in a newly made
    // document; operator== would tell the two apart.
    if (!extensions.empty())
        doc.extensions = std::move(extensions);
    return doc;
}

json SubtitleDocument::toJson() const
{
    json root = json::object();
    // Extensions first, so the document's own members always win over an entry
    // of the same name: an imported file cannot replace the cues or the schema
    // through its "extensions".
    if (extensions) {
        for (const auto &[key, value] : *extensions)
            root[key.toStdString()] = value.toJson();
    }
    root["schema"] = text(schema);
    root["video"] = writeVideo(video);
    // An unset language has to be erased and not just skipped. Otherwise an extension called
    // "language" would stay in the output and be read back as the document's own. The same holds
    // for recognition below.
    if (language)
        root["language"] = text(*language);
    else
        root.erase("language");
    root["source"] = writeSource(source);
    root["capabilities"] = writeCapabilities(capabilities);
    json cueArray = json::array();
    // json has no reserve of its own, so this reaches the array inside it. It spares moving the
    // finished cues again and again while the list grows.
    cueArray.get_ref<json::array_t &>().reserve(cues.size());
    for (const SubtitleCue &cue : cues)
        cueArray.push_back(writeCue(cue));
    root["cues"] = std::move(cueArray);
    if (recognition)
        root["recognition"] = writeRecognition(*recognition);
    else
        root.erase("recognition");
    // The extensions already stand at the top level. An entry itself called "extensions" must go,
    // since the next read would take it for the explicit object and merge its members.
    root.erase("extensions");
    return root;
}

QByteArray SubtitleDocument::encoded() const
{
    // The tree is complete before encoding starts, so a number refused by finite throws before any
    // bytes exist.
    return JsonFileWriter::encode(toJson());
}
