/*
 * Reads and writes the record of a remote recognition task, from which the task can later be
 * resumed. fromJson() insists on what resuming depends on, a known back end and a task id, and
 * throws ReadError with the key's path otherwise. Other keys may be missing, but a present value
 * of the wrong type or a malformed date still fails. The upload location is the exception: a bad
 * one is dropped. The small readers share member(), which treats null like a missing key.
 */
#include "Models/Subtitle/RecognitionTaskRecord.h"

#include "Foundation/Iso8601WholeSeconds.h"
#include "Models/Cloud/StorageKindRawValue.h"
#include "Models/JsonFields.h"

#include <nlohmann/json.hpp>

namespace {

using JsonFields::ReadError;

// Builds the JSON Pointer named in errors, such as "/taskId". Keys are not escaped, so they must
// not contain "/" or "~".
std::string pointer(const char *key) { return std::string("/") + key; }

// The member, or none when it is missing or null.
const nlohmann::json *member(const nlohmann::json &root, const char *key)
{
    const auto it = root.find(key);
    if (it == root.end() || it->is_null())
        return nullptr;
    // Points into root, so it is valid only as long as root lives unchanged.
    return &*it;
}

std::optional<QString> text(const nlohmann::json &root, const char *key)
{
    const nlohmann::json *value = member(root, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw ReadError(pointer(key), "expected a string");
    return QString::fromStdString(value->get<std::string>());
}

// Numbers written with a fraction are refused, even 2.0, because the parser stores them as
// floating point.
std::optional<qint64> integer(const nlohmann::json &root, const char *key)
{
    const nlohmann::json *value = member(root, key);
    if (!value)
        return std::nullopt;
    if (value->is_number_integer())
        return value->get<qint64>();
    throw ReadError(pointer(key), "expected an integer");
}

// Absence gives none, but a text that does not parse throws, so a damaged date is never taken for
// a missing one.
std::optional<QDateTime> date(const nlohmann::json &root, const char *key)
{
    const std::optional<QString> value = text(root, key);
    if (!value)
        return std::nullopt;
    const auto parsed = Iso8601WholeSeconds::parse(*value);
    if (!parsed)
        throw ReadError(pointer(key), "expected an ISO 8601 date-time with whole seconds");
    return parsed;
}

// A location that cannot be read is dropped rather than failing the record:
// without it the resumption still deletes with the current settings.
std::optional<RecognitionTaskRecord::UploadLocation> readUploadLocation(const nlohmann::json &root)
{
    const nlohmann::json *value = member(root, "uploadStorage");
    if (!value || !value->is_object())
        return std::nullopt;
    // text() throws on a wrong type; the catch below turns that into a dropped location. Its error
    // path would name only the inner key, but it never leaves this function.
    try {
        RecognitionTaskRecord::UploadLocation location;
        const auto kind = text(*value, "kind");
        const auto parsedKind = kind ? fromRawValue<StorageKind>(*kind) : std::nullopt;
        // The kind is the one required part: without it the other fields cannot be interpreted.
        // Region, bucket and endpoint become empty when missing.
        if (!parsedKind)
            return std::nullopt;
        location.kind = *parsedKind;
        location.region = text(*value, "region").value_or(QString());
        location.bucket = text(*value, "bucket").value_or(QString());
        location.endpoint = text(*value, "endpoint").value_or(QString());
        return location;
    } catch (const ReadError &) {
        return std::nullopt;
    }
}

} // namespace

RecognitionTaskRecord RecognitionTaskRecord::fromJson(const nlohmann::json &root, const QDateTime &readingTime)
{
    if (!root.is_object())
        throw ReadError("", "expected an object");
    RecognitionTaskRecord record;
    // A missing back end becomes the empty text and is refused below like an unknown one; there is
    // no default to fall back on.
    const QString backend = text(root, "backend").value_or(QString());
    if (backend == QLatin1String("cloud"))
        record.backend = RecognitionBackend::cloud;
    else if (backend == QLatin1String("doubao"))
        record.backend = RecognitionBackend::doubao;
    else
        throw ReadError(pointer("backend"), "unsupported recognition task backend");

    record.taskId = text(root, "taskId").value_or(QString());
    // Missing, null and empty ids all end here, since a task cannot be found again without its id.
    if (record.taskId.isEmpty())
        throw ReadError(pointer("taskId"), "empty recognition task id");

    record.objectKey = text(root, "objectKey");
    record.videoPath = text(root, "videoPath").value_or(QString());
    // The caller supplies the reading time, which stands in only when the date is missing; the
    // record then counts as created at that moment.
    record.createdAt = date(root, "createdAt").value_or(readingTime);
    // A missing stage reads as 2; a present one is taken as it is, without a range check.
    record.stage = integer(root, "stage").value_or(2);
    record.estimatePoints = integer(root, "estimatePoints");
    record.lastSnapshotAt = date(root, "lastSnapshotAt");
    record.uploadLocation = readUploadLocation(root);
    return record;
}

nlohmann::json RecognitionTaskRecord::toJson() const
{
    // Starts as null and becomes an object with the first key assigned.
    nlohmann::json root;
    // Written for whoever reads the file; fromJson() does not check it.
    root["schema"] = schemaName.toStdString();
    root["backend"] = rawValueUtf8(backend);
    root["taskId"] = taskId.toStdString();
    // Optional members are left out rather than written as null; the reader treats both alike.
    if (objectKey)
        root["objectKey"] = objectKey->toStdString();
    root["videoPath"] = videoPath.toStdString();
    root["createdAt"] = Iso8601WholeSeconds::format(createdAt).toStdString();
    root["stage"] = stage;
    if (estimatePoints)
        root["estimatePoints"] = *estimatePoints;
    if (lastSnapshotAt)
        root["lastSnapshotAt"] = Iso8601WholeSeconds::format(*lastSnapshotAt).toStdString();
    if (uploadLocation) {
        nlohmann::json location;
        location["kind"] = rawValueUtf8(uploadLocation->kind);
        location["region"] = uploadLocation->region.toStdString();
        location["bucket"] = uploadLocation->bucket.toStdString();
        // An empty endpoint is left out and reads back as empty, so nothing is lost. Region and
        // bucket are written even when empty.
        if (!uploadLocation->endpoint.isEmpty())
            location["endpoint"] = uploadLocation->endpoint.toStdString();
        root["uploadStorage"] = std::move(location);
    }
    return root;
}
