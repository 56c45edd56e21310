/*
 * Converts a recognition task record to and from JSON. Reading insists on a supported backend and
 * a task id, fills defaults for some absent fields and leaves the others unset; the first bad
 * field ends it with an exception, so no partial record is returned.
 */
#include "Models/RecognitionTaskRecord.h"

#include "Infrastructure/Iso8601WholeSeconds.h"
#include "Models/JsonFields.h"

using namespace JsonFields;

namespace {

// An absent date gives no value, but a text that fails to parse throws with the key's path, so a
// damaged date is not mistaken for a missing one.
std::optional<QDateTime> readDate(const nlohmann::json &j, const char *key)
{
    const std::optional<QString> text = optional<QString>(j, key);
    if (!text)
        return std::nullopt;
    const std::optional<QDateTime> date = Iso8601WholeSeconds::parse(*text);
    if (!date)
        throw ReadError(pointerToken(key), "expected an internet date-time with whole seconds");
    return date;
}

} // namespace

RecognitionTaskRecord RecognitionTaskRecord::fromJson(const nlohmann::json &j)
{
    requireObject(j);
    RecognitionTaskRecord r;
    // An absent backend becomes an empty text and so ends in the same error as an unsupported one.
    // appleSpeech is refused too, although the enumeration has it.
    const QString backend = optional<QString>(j, "backend").value_or(QString());
    if (backend == QLatin1String("cloud"))
        r.backend = RecognitionBackend::cloud;
    else if (backend == QLatin1String("doubao"))
        r.backend = RecognitionBackend::doubao;
    else
        throw ReadError("/backend", "unsupported recognition task backend");
    r.taskId = optional<QString>(j, "taskId").value_or(QString());
    if (r.taskId.isEmpty())
        throw ReadError("/taskId", "empty recognition task id");
    r.objectKey = optional<QString>(j, "objectKey");
    r.videoPath = optional<QString>(j, "videoPath").value_or(QString());
    // Without a stored date the time of reading is used, so reading the same JSON twice can give
    // unequal records.
    r.createdAt = readDate(j, "createdAt").value_or(QDateTime::currentDateTimeUtc());
    r.stage = optional<qint64>(j, "stage").value_or(2);
    r.estimatePoints = optional<qint64>(j, "estimatePoints");
    r.lastSnapshotAt = readDate(j, "lastSnapshotAt");
    // An explicit null counts as absent and leaves the settings unset.
    if (const auto it = j.find("storage"); it != j.end() && !it->is_null())
        r.storage = withPath("/storage", [&] { return it->get<StorageSettings>(); });
    return r;
}

nlohmann::json RecognitionTaskRecord::toJson() const
{
    nlohmann::json j = nlohmann::json::object();
    j["schema"] = text(schema);
    j["backend"] = backend;
    j["taskId"] = text(taskId);
    putOptional(j, "objectKey", objectKey);
    j["videoPath"] = text(videoPath);
    j["createdAt"] = text(Iso8601WholeSeconds::format(createdAt));
    j["stage"] = stage;
    putOptional(j, "estimatePoints", estimatePoints);
    // The key is left out when there is no date, which readDate() turns back into no value.
    if (lastSnapshotAt)
        j["lastSnapshotAt"] = text(Iso8601WholeSeconds::format(*lastSnapshotAt));
    if (storage)
        j["storage"] = *storage; // its writer leaves every secret empty
    return j;
}
