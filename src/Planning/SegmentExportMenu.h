#pragma once

#include "Models/Config/UserExportPreset.h"
#include "Models/Export/SegmentExportSettings.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

struct VideoInfo;

// The entries of the segment export menu, from the segment's current choice,
// the user's presets and the hidden built-in presets, and the settings each
// choice writes. Pure values; the pop-over draws them.
namespace SegmentExportMenu {

struct Entry {
    enum class Kind { master, custom, userPreset, builtInPreset, audio, presetManager, divider, heading };
    Kind kind = Kind::divider;
    // The label (a heading's text, a preset's name); empty for a divider.
    QString title;
    bool isSelected = false;
    // A user preset's id or a built-in preset's id.
    QString id;

    bool operator==(const Entry &) const = default;
};

// Master and custom first; the user presets under their heading when there
// are any; the visible built-in presets under theirs (the heading stays when
// all are hidden); audio; and the preset manager when `offersPresetManager`.
QList<Entry> entries(const std::optional<SegmentExportSettings> &current, const QList<UserExportPreset> &presets,
                     const QSet<QString> &hiddenBuiltIns, bool offersPresetManager);

// The settings a choice writes; none for custom and the preset manager (the
// caller handles them) and when the builder gives none.
std::optional<SegmentExportSettings> settingsFor(const Entry &entry, const QList<UserExportPreset> &presets,
                                                 const VideoInfo *videoInfo);

} // namespace SegmentExportMenu
