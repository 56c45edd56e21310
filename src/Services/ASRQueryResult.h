#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The answer of one Doubao recognition query. `response` and `rawData` are
// present exactly when the task finished with a result ("20000000"); the
// response is the answer's JSON object, read by the recognition importer.
struct ASRQueryResult {
    QString statusCode; // "X-Api-Status-Code", empty when absent
    QString message;    // "X-Api-Message", empty when absent
    std::optional<nlohmann::json> response;
    std::optional<QByteArray> rawData;
};
