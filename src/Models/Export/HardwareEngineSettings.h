#pragma once

#include "Models/Export/HardwareEngineSetting.h"

#include <QList>

// Operations over lists of hardware engine settings.
namespace HardwareEngineSettings {

// The first valid entry of each engine, in input order (at most four). An
// invalid entry does not take its engine.
QList<HardwareEngineSetting> normalize(const QList<HardwareEngineSetting> &settings);

} // namespace HardwareEngineSettings
