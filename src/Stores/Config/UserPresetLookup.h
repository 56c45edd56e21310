#pragma once

#include "Stores/Config/PresetLookup.h"

#include <QPointer>

class UserPresetStore;

// The cut-point store's view of the user's export presets: answers from the
// preset store as it is at the moment of the call, so presets added, renamed
// or removed later are seen at once.
class UserPresetLookup final : public PresetLookup
{
public:
    explicit UserPresetLookup(UserPresetStore *presets);

    std::optional<UserPreset> userPreset(const QString &presetId) const override;
    std::optional<UserPreset> defaultPreset() const override;
    std::optional<QString> defaultBuiltInPresetId() const override;
    std::optional<SegmentExportSettings> userPresetToSegmentExportSettings(
        const QString &presetId, const std::optional<VideoInfo> &videoInfo, bool includeSnapshot) const override;

private:
    QPointer<UserPresetStore> m_presets;
};
