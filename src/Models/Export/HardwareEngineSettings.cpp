/*
 * Filters engine settings in one pass: invalid nvenc, valid nvenc, valid qsv, valid nvenc leaves
 * just the second and third entries.
 */
#include "Models/Export/HardwareEngineSettings.h"


namespace HardwareEngineSettings {

QList<HardwareEngineSetting> normalize(const QList<HardwareEngineSetting> &settings)
{
    QList<HardwareEngineSetting> out;
    QList<HardwareEngine> taken;
    for (const auto &s : settings) {
        if (!s.isValid() || taken.contains(s.engine))
            continue;
        taken.append(s.engine);
        out.append(s);
    }
    return out;
}

} // namespace HardwareEngineSettings
