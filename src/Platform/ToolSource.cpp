/*
 * Maps each source to fixed text; the switch has no default, so compilers can warn about an
 * unhandled enumerator.
 */
#include "Platform/ToolSource.h"

QString toolSourceName(ToolSource source)
{
    switch (source) {
    case ToolSource::bundled:
        return QStringLiteral("bundled");
    case ToolSource::userDirectory:
        return QStringLiteral("userDirectory");
    case ToolSource::systemPath:
        return QStringLiteral("systemPath");
    }
    return QStringLiteral("unknown");
}
