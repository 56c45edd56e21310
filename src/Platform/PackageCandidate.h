#pragma once

#include "Platform/PackageManager.h"

#include <QString>
#include <QStringList>

#include <optional>

// The version of ffmpeg a package manager would install or upgrade to now, as
// the manager itself reports what its repositories offer. An upgrade command is
// only worth offering when that version is new enough: on a distribution that
// stays on an older ffmpeg, the command changes nothing.
namespace PackageCandidate {

// The manager's query of the ffmpeg package: program, then arguments. It reads
// the manager's own lists and changes nothing.
QStringList query(const PackageManager &manager);

// The version in the query's output, without an epoch ("7:5.1.6-0+deb12u1" →
// "5.1.6-0+deb12u1"); none when the output names no version.
std::optional<QString> parse(PackageManager::Kind kind, const QString &output);

// Runs the query for at most `timeoutMs`; none when the manager cannot say.
std::optional<QString> ffmpegVersion(const PackageManager &manager, int timeoutMs = 5000);

} // namespace PackageCandidate
