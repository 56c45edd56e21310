#pragma once

#include "Models/Config/Step.h"

#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

// A named set of playback steps: fast-forward, rewind and scroll wheel. An
// empty name shows the localised default name of the preset's position.
struct SpeedPreset {
    QString name;
    Step fastForward;
    Step rewind;
    Step wheel;

    // The five presets of a new configuration, all unnamed.
    static QList<SpeedPreset> defaultPresets();

    friend bool operator==(const SpeedPreset &, const SpeedPreset &) = default;
};

// All four keys written and required.
void to_json(nlohmann::json &j, const SpeedPreset &preset);
void from_json(const nlohmann::json &j, SpeedPreset &preset);
