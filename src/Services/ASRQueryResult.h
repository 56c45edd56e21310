#pragma once

#include "Models/DoubaoASRResultResponse.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The answer of one Doubao recognition query. `response` and `rawData` are
// present exactly when the task finished with a result ("20000000"): the
// decoded result record, and the body's bytes, which the raw recognition
// envelope keeps untouched.
struct ASRQueryResult {
    QString statusCode; // "X-Api-Status-Code", empty when absent
    QString message;    // "X-Api-Message", empty when absent
    std::optional<DoubaoASRResultResponse> response;
    std::optional<QByteArray> rawData;
};
