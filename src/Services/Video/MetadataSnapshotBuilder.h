#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <nlohmann/json_fwd.hpp>

// Builds the "-exif.json" record of a source from ffprobe's
// "-show_format -show_streams" JSON, in the fixed key layout:
// "schemaVersion", "generator", "generatedAt", "source", "asset",
// "commonMetadata", "metadataByFormat", "tracks", "diagnostics".
//
// Container tags become metadata items (the well-known ones also under
// "commonMetadata"), every stream becomes a track with one format description,
// and everything else ffprobe says about a stream goes to that description's
// "extensions". Best effort: only output that is not a JSON object fails; a part
// that cannot be read adds a warning under "diagnostics" and the build goes on.
namespace MetadataSnapshotBuilder {

// Thrown when ffprobe's output is not a JSON object.
class ParseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

nlohmann::json makeSnapshot(const QByteArray &ffprobeOutput, const QString &sourcePath,
                            const QDateTime &generatedAt = QDateTime::currentDateTimeUtc());

// "source": file name, and size, creation and modification dates when the file system gives them.
nlohmann::json sourceInfo(const QString &sourcePath);

// ISO 8601 in UTC with whole seconds and "Z".
QString isoDate(const QDateTime &date);

} // namespace MetadataSnapshotBuilder
