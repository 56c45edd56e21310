/*
 * Forwards the chosen mode to the application's one shared theme, then logs the mode's raw value.
 */
#include "DesignSystem/AppearanceApplier.h"

#include "DesignSystem/AppearanceTheme.h"
#include "Foundation/AppLog.h"

namespace AppearanceApplier {

void apply(AppearanceMode mode)
{
    AppearanceTheme::shared().apply(mode);
    qCInfo(AppLog::config).noquote()
        << QStringLiteral("应用外观模式：%1").arg(rawValue(mode));
}

} // namespace AppearanceApplier
