/*
 * Converts the raw answer envelope between JSON bytes and memory. decode() parses and hands over
 * to fromJson(), which reads the top-level keys and passes each nested object to its own reader;
 * encoded() serialises what toJson() builds. Missing keys fall back to the struct's defaults, and
 * absent optional values are left out on writing, so both directions must agree on what absence
 * means.
 */
#include "Models/Subtitle/RecognitionRawEnvelope.h"

#include "Foundation/JsonFileWriter.h"
#include "Models/Subtitle/SubtitleJsonReader.h"

#include <nlohmann/json.hpp>

namespace R = SubtitleJsonReader;
using json = nlohmann::json;
using Path = R::Path;

namespace {

// The two plain strings become empty when missing, while the optional ones stay none, so toJson()
// can tell which keys to write.
RecognitionRawEnvelope::Provider readProvider(const json &j, const Path &path)
{
    R::requireObject(j, path);
    RecognitionRawEnvelope::Provider provider;
    provider.id = R::optString(j, "id", path).value_or(QString());
    provider.model = R::optString(j, "model", path);
    provider.apiVersion = R::optString(j, "apiVersion", path);
    provider.responseSchema = R::optString(j, "responseSchema", path).value_or(QString());
    provider.variant = R::optString(j, "variant", path);
    return provider;
}

RecognitionRawEnvelope::Raw readRaw(const json &j, const Path &path)
{
    R::requireObject(j, path);
    RecognitionRawEnvelope::Raw raw;
    raw.format = R::optString(j, "format", path).value_or(QStringLiteral("json"));
    // The body is taken as any JSON value, whatever the format says; matching the two is left to
    // later steps.
    raw.body = R::optional<SubtitleJSONValue>(j, "body", path, R::anyValue);
    return raw;
}

RecognitionRawEnvelope::Upstream readUpstream(const json &j, const Path &path)
{
    R::requireObject(j, path);
    // Starts with no transport, unlike the envelope's own default of "http". A present "upstream"
    // that lacks the key therefore reads as none.
    RecognitionRawEnvelope::Upstream upstream;
    upstream.transport = R::optString(j, "transport", path);
    upstream.httpStatus = R::optInteger(j, "httpStatus", path);
    upstream.statusCode = R::optString(j, "statusCode", path);
    upstream.message = R::optString(j, "message", path);
    return upstream;
}

// Writes the key only when there is a value, so an absent member never turns into null or an empty
// string.
void put(json &object, const char *key, const std::optional<QString> &value)
{
    if (value)
        object[key] = value->toStdString();
}

} // namespace

RecognitionRawEnvelope RecognitionRawEnvelope::decode(const QByteArray &bytes)
{
    return fromJson(R::parse(bytes));
}

RecognitionRawEnvelope RecognitionRawEnvelope::fromJson(const json &root)
{
    const Path top;
    R::requireObject(root, top);
    RecognitionRawEnvelope envelope;
    envelope.schema = R::optString(root, "schema", top).value_or(QString());
    // A missing object leaves the member as the envelope was constructed; a present one replaces
    // it as a whole, with no merging.
    if (auto provider = R::optional<Provider>(root, "provider", top, readProvider))
        envelope.provider = std::move(*provider);
    envelope.capturedBy = R::optString(root, "capturedBy", top);
    envelope.capturedAt = R::optString(root, "capturedAt", top);
    envelope.taskId = R::optString(root, "taskId", top);
    envelope.requestId = R::optString(root, "requestId", top);
    if (auto raw = R::optional<Raw>(root, "raw", top, readRaw))
        envelope.raw = std::move(*raw);
    // {"httpStatus": 500} replaces the default and ends without a transport; only a missing
    // "upstream" keeps "http".
    if (auto upstream = R::optional<Upstream>(root, "upstream", top, readUpstream))
        envelope.upstream = std::move(*upstream);
    envelope.language = R::optString(root, "language", top);
    return envelope;
}

json RecognitionRawEnvelope::toJson() const
{
    json root = json::object();
    root["schema"] = schema.toStdString();
    json p = json::object();
    p["id"] = provider.id.toStdString();
    put(p, "model", provider.model);
    put(p, "apiVersion", provider.apiVersion);
    p["responseSchema"] = provider.responseSchema.toStdString();
    put(p, "variant", provider.variant);
    root["provider"] = std::move(p);
    put(root, "capturedBy", capturedBy);
    put(root, "capturedAt", capturedAt);
    put(root, "taskId", taskId);
    put(root, "requestId", requestId);
    json r = json::object();
    r["format"] = raw.format.toStdString();
    // A body holding JSON null is left out like an absent one. It reads back as none, so such an
    // envelope does not compare equal after a round trip.
    if (raw.body && !raw.body->isNull())
        r["body"] = raw.body->toJson();
    root["raw"] = std::move(r);
    json u = json::object();
    put(u, "transport", upstream.transport);
    if (upstream.httpStatus)
        u["httpStatus"] = *upstream.httpStatus;
    put(u, "statusCode", upstream.statusCode);
    put(u, "message", upstream.message);
    // Written even when empty: were the key left out, reading would bring back the "http"
    // transport that this envelope does not have.
    root["upstream"] = std::move(u);
    put(root, "language", language);
    return root;
}

QByteArray RecognitionRawEnvelope::encoded() const
{
    return JsonFileWriter::encode(toJson());
}
