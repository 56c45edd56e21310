/*
 * Reads and writes the recognition settings as a JSON object. Enum fields go through lenient(), so
 * a text this build does not know costs only that one field its value instead of failing the whole
 * configuration.
 */
#include "Models/Subtitle/RecognitionSettings.h"

#include "Models/JsonFields.h"

#include <nlohmann/json.hpp>

namespace {

// Both an absent key and an unknown text end in the fallback; "128k" for the cloud quality, for
// instance, reads as 32 kbit/s.
template <typename E>
E lenient(const nlohmann::json &j, const char *key, E fallback)
{
    const auto text = JsonFields::optional<QString>(j, key);
    if (!text)
        return fallback;
    return fromRawValue<E>(*text).value_or(fallback);
}

} // namespace

void to_json(nlohmann::json &j, const RecognitionSettings &settings)
{
    j = nlohmann::json::object();
    j["backend"] = settings.backend;
    JsonFields::putOptional(j, "languageIdentifier", settings.languageIdentifier);
    j["cloudAudioQuality"] = settings.cloudAudioQuality;
    j["doubaoAudioQuality"] = settings.doubaoAudioQuality;
    j["manualAudioQuality"] = settings.manualAudioQuality;
}

void from_json(const nlohmann::json &j, RecognitionSettings &settings)
{
    // Filled as a local copy first, so that a read that throws leaves the caller's settings
    // unchanged.
    RecognitionSettings out;
    out.backend = lenient(j, "backend", RecognitionBackend::doubao);
    out.languageIdentifier = JsonFields::optional<QString>(j, "languageIdentifier");
    // The fallbacks differ by back end: 32 kbit/s for cloud, 64 for Doubao. They must match the
    // member defaults in the header.
    out.cloudAudioQuality = lenient(j, "cloudAudioQuality",
                                    RecognitionAudioQualities::defaultFor(RecognitionBackend::cloud));
    out.doubaoAudioQuality = lenient(j, "doubaoAudioQuality",
                                     RecognitionAudioQualities::defaultFor(RecognitionBackend::doubao));
    out.manualAudioQuality = lenient(j, "manualAudioQuality", ManualRecognitionAudioQuality::source);
    settings = std::move(out);
}
