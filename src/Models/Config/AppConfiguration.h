#pragma once

#include "Models/AppearanceMode.h"
#include "Models/Cloud/APIConfig.h"
#include "Models/Cloud/CloudConfig.h"
#include "Models/Cloud/StorageSettings.h"
#include "Models/Config/FileHistoryItem.h"
#include "Models/Config/Shortcuts.h"
#include "Models/Config/SpeedPreset.h"
#include "Models/Config/UserExportPreset.h"
#include "Models/Segment/SegmentGroupSetting.h"
#include "Models/Subtitle/RecognitionSettings.h"
#include "Models/Subtitle/SubtitleSettings.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <nlohmann/json_fwd.hpp>

// The user's whole configuration ("config.json"), apart from the user presets
// and the interface language. The member defaults are the values a file
// without the key reads as; `fresh()` is a new user's configuration.
struct AppConfiguration {
    static constexpr qint64 currentVersion = 5;

    qint64 version = 3;
    AppearanceMode appearance = AppearanceMode::dark;
    QSet<QString> hiddenExportPresets; // built-in preset ids hidden from the lists
    Shortcuts shortcuts;
    QList<SpeedPreset> speedPresets = SpeedPreset::defaultPresets();
    qint64 activeSpeedPresetIndex = 0;
    SubtitleSettings subtitleSettings;
    APIConfig apiConfig;
    StorageSettings storage;
    RecognitionSettings recognition;
    CloudConfig cloud;
    QList<UserExportPreset> exportPresets; // carried through unchanged
    QList<FileHistoryItem> fileHistory;    // newest first
    QList<SegmentGroupSetting> segmentGroups;
    QMap<QString, QString> exportSpecFolderNames; // spec key → folder name
    bool landscapeSwapsSubtitleAndSegments = false;

    // Version 5, the cloud back end, the 26 default group settings.
    static AppConfiguration fresh();

    friend bool operator==(const AppConfiguration &, const AppConfiguration &) = default;
};

// Every key written, the four secrets as "". Every top-level key optional
// (absent or null takes the member default), a present value of the wrong type
// fails the whole record; the groups are normalised to "A" … "Z" after reading.
void to_json(nlohmann::json &j, const AppConfiguration &configuration);
void from_json(const nlohmann::json &j, AppConfiguration &configuration);
