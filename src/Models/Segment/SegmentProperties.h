#pragma once

#include "Models/CowOptional.h"
#include "Models/Export/SegmentExportSettings.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// The properties of one segment, at position `id` of the project's segment list.
struct SegmentProperties {
    qint64 id = 0;
    std::optional<QString> name;     // none: the default name from the prefix
    std::optional<QString> groupId;  // group letter
    bool isDiscarded = false;
    bool videoExported = false;
    bool audioExported = false;
    // None: not marked for export. Shared between copies until one changes it,
    // so copying a segment list stays cheap.
    CowOptional<SegmentExportSettings> exportSettings;

    SegmentProperties() = default;
    explicit SegmentProperties(qint64 id, std::optional<QString> name = std::nullopt,
                               std::optional<QString> groupId = std::nullopt, bool isDiscarded = false,
                               bool videoExported = false, bool audioExported = false,
                               std::optional<SegmentExportSettings> exportSettings = std::nullopt)
        : id(id), name(std::move(name)), groupId(std::move(groupId)), isDiscarded(isDiscarded),
          videoExported(videoExported), audioExported(audioExported), exportSettings(std::move(exportSettings))
    {
    }

    // Used to tell whether an edit changed anything.
    friend bool operator==(const SegmentProperties &, const SegmentProperties &) = default;
};

// "id" and the three flags are required; "name", "groupId" and
// "exportSettings" may be absent or null. A present "exportSettings" that is
// not an object fails the record. Writing leaves out fields that are none.
void to_json(nlohmann::json &j, const SegmentProperties &segment);
void from_json(const nlohmann::json &j, SegmentProperties &segment);
