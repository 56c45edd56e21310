/*
 * Builds a permission for a given list of paths and reports which existing files it leaves out,
 * comparing paths as exact text.
 */
#include "Models/Export/OutputReplacement.h"

OutputReplacement OutputReplacement::only(const QStringList &paths)
{
    OutputReplacement replacement;
    replacement.m_paths = QSet<QString>(paths.cbegin(), paths.cend());
    return replacement;
}

QStringList OutputReplacement::refused(const QStringList &existing) const
{
    QStringList out;
    for (const QString &path : existing) {
        if (!allows(path))
            out.append(path);
    }
    return out;
}
