#pragma once

#include "Localization/FormatArg.h"
#include "Localization/L10nKeys/L10nKey.h"

#include <QList>
#include <QString>

// Interface text lookups for code on any thread, read from the runtime snapshot.
namespace L10nRuntime {

QString text(const L10nKey &key);
QString text(const L10nKey &key, const QList<FormatArg> &arguments);

} // namespace L10nRuntime
