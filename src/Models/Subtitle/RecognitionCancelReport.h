#pragma once

#include "Models/RecognitionBackend.h"
#include "Models/Subtitle/RecognitionCancelResult.h"

#include <QUuid>

// The outcome of a cancel as the result dialog shows it: provisional while
// the remote side answers, then the settled figures. New id for every report.
struct RecognitionCancelReport {
    QUuid id;
    RecognitionBackend backend = RecognitionBackend::doubao;
    RecognitionCancelResult result;

    friend bool operator==(const RecognitionCancelReport &, const RecognitionCancelReport &) = default;
};
