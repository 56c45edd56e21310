#pragma once

#include <QHash>
#include <QString>

// The bundle information of this build (version texts and service addresses),
// generated at configure time from CMake options. Tests may override entries.
namespace BuildInfo {

// The value of an information key ("CFBundleShortVersionString", "CFBundleVersion",
// "KadrelCloudAPIBaseURL", "KadrelCloudTradeBaseURL", "KadrelUpdateFeedURL",
// "KadrelUpdateMirrorURL"), or an empty text when the build has none.
QString value(const QString &key);

// Replaces the whole table; an empty table restores the built-in one.
void overrideForTesting(const QHash<QString, QString> &values);

} // namespace BuildInfo
