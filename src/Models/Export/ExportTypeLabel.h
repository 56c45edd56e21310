#pragma once

#include <QString>

// The label of what an export makes, shown in its progress and receipt: an
// export type's raw text ("master", "audio" …) or a preset id.
namespace ExportTypeLabel {

// The built-in preset's name for its id, "preset" for a user preset's id;
// `fallback` unchanged for anything else.
QString text(const QString &id, const QString &fallback);

} // namespace ExportTypeLabel
