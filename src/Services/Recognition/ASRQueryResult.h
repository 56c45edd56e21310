#pragma once

#include "Models/Subtitle/DoubaoASRResultResponse.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The answer of one Doubao recognition query. `rawData` is present exactly
// when the task finished with a result ("20000000") and a body: the body's
// bytes, which the raw recognition envelope keeps untouched. `response` is the
// decoded result record; it is missing beside `rawData` when the body is no
// record our reader can read (not JSON, JSON beyond what the reader takes,
// another shape).
struct ASRQueryResult {
    QString statusCode; // "X-Api-Status-Code", empty when absent
    QString message;    // "X-Api-Message", empty when absent
    std::optional<DoubaoASRResultResponse> response;
    std::optional<QByteArray> rawData;
};
