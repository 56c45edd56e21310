#pragma once

#include "Models/Config/UserExportPreset.h"
#include "Models/Segment/SegmentGroupSetting.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

// What the export archive page does with a folder name as it is typed: store
// it, clear the stored name, or show why not. One rule for the group rows and
// the spec rows; only what counts as a clash differs.
namespace ExportFolderNameInput {

struct Verdict {
    // Set: show this message and store nothing.
    std::optional<QString> error;
    // Without an error: the name to store, none to clear the stored one.
    std::optional<QString> name;

    bool stores() const { return !error.has_value(); }
};

// Blank text clears; else the untrimmed text must be a valid folder name and
// the trimmed one must not clash (`clashes` is given the trimmed name).
// Messages are in the active language.
Verdict judge(const QString &typed, const std::function<bool(const QString &trimmed)> &clashes);

// Whether `name` equals the folder of another group than `letter`: its own
// name, or its letter while it has none.
bool clashesWithGroup(const QList<SegmentGroupSetting> &groups, const QString &letter, const QString &name);

// Whether `name` equals a stored spec folder name under another key than
// `ownKey`, or the folder name of a user preset with another id.
bool clashesWithSpec(const QMap<QString, QString> &specFolderNames, const QList<UserExportPreset> &presets,
                     const QString &ownKey, const QString &name);

} // namespace ExportFolderNameInput
