#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Date-time texts of our settings files: ISO 8601 with whole seconds and a zone
// designator ("2025-03-01T08:15:30Z", "2025-03-01T16:15:30+08:00"). A fraction
// of a second, a missing zone or any other form does not read.
namespace Iso8601WholeSeconds {

// UTC, whole seconds, trailing "Z" (any milliseconds are dropped).
QString format(const QDateTime &date);

// The instant, in UTC; none for any text outside the form above.
std::optional<QDateTime> parse(const QString &text);

} // namespace Iso8601WholeSeconds
