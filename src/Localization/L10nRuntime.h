#pragma once

#include "Localization/FormatArg.h"
#include "Localization/L10nKey.h"
#include "Models/StorageKind.h"

#include <QList>
#include <QString>

// Interface text lookups for code on any thread, read from the runtime snapshot.
namespace L10nRuntime {

QString text(const L10nKey &key);
QString text(const L10nKey &key, const QList<FormatArg> &arguments);

// The display name of an object-storage service.
QString storageKindName(StorageKind kind);

} // namespace L10nRuntime
