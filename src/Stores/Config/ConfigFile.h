#pragma once

#include "Models/Config/AppConfiguration.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The format of "config.json": reading and cleaning a file, and the bytes
// written for a configuration. Cleaning keeps five speed presets with a valid
// active index, built-in ids only among the hidden presets, at most 20 recent
// files (one per path), and only valid folder names of known export kinds.
class ConfigFile
{
public:
    static constexpr int maxFileHistory = 20;
    static constexpr int speedPresetCount = 5;

    enum class LoadStatus { missing, loaded, unreadable };
    struct LoadResult {
        LoadStatus status = LoadStatus::missing;
        std::optional<AppConfiguration> configuration; // cleaned; none unless loaded
        QString error;
    };

    // Reads, decodes and cleans a configuration file (no migration, no secrets).
    static LoadResult load(const QString &path);
    // Five presets: the first five kept, missing positions filled with the
    // defaults, untouched legacy default names cleared.
    static QList<SpeedPreset> normalizedPresets(const QList<SpeedPreset> &presets);
    // The bytes written to "config.json" (sorted keys, secrets "", "/" escaped).
    static QByteArray encode(const AppConfiguration &configuration);
    // The ids of `ids` that the built-in preset catalogue knows.
    static QSet<QString> builtInOnly(const QSet<QString> &ids);
};
