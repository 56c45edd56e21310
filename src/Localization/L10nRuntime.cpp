/*
 * Forwards text lookups to the shared runtime snapshot, passing on the raw string of the key it is
 * given.
 */
#include "Localization/L10nRuntime.h"

#include "Localization/L10nRuntimeSnapshot.h"

namespace L10nRuntime {

QString text(const L10nKey &key)
{
    return L10nRuntimeSnapshot::shared().text(key.rawValue());
}

QString text(const L10nKey &key, const QList<FormatArg> &arguments)
{
    return L10nRuntimeSnapshot::shared().text(key.rawValue(), arguments);
}
} // namespace L10nRuntime
