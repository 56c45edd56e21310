#pragma once

#include "Models/Cloud/CloudTaskRecords.h"

#include <QString>

#include <optional>

// The texts of one row of the cloud usage list, in the active language
// (interface thread). Missing or unusable values never fail a row: "—" stands
// for a missing time, duration or charge; an unreadable time is shown as it came.
namespace CloudUsageRowText {

// How a row's status is coloured.
enum class StatusTone { success, failure, muted, processing };

// The creation time in the short date and time styles of the system locale;
// "—" when absent or empty; the text itself when it is not an ISO 8601 time
// with whole seconds and a zone.
QString timeText(const std::optional<QString> &createdAt);
// "%d:%02d:%02d" of the whole seconds; "—" for none, 0 or less.
QString durationText(const std::optional<qint64> &durationMs);
// "<points> <unit>" in plain digits; "—" for none.
QString chargedText(const std::optional<qint64> &chargedPoints);
QString statusText(CloudTaskStatus status);
StatusTone statusTone(CloudTaskStatus status);
// The failure note of a failed row (the message of the code's error kind, or
// the server's message when there is no code) or the billing note of a charged
// cancelled row; none for every other row.
std::optional<QString> note(const CloudUsageTask &task);

} // namespace CloudUsageRowText
