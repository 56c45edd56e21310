/*
 * Turns version texts into short lists of numbers and compares those lists from left to right.
 * compare() relies on numericComponents() returning an empty list for builds that carry no release
 * number.
 */
#include "Platform/VersionOrder.h"

#include <QStringView>

#include <algorithm>

namespace VersionOrder {

QList<qint64> numericComponents(const QString &version)
{
    QStringView rest(version);
    if (rest.startsWith(u'n') || rest.startsWith(u'N'))
        rest = rest.mid(1);
    if (rest.startsWith(u'-'))
        return {};

    // At most three parts: the third keeps any further dots.
    QList<QStringView> parts;
    for (int split = 0; split < 2; ++split) {
        const qsizetype dot = rest.indexOf(u'.');
        if (dot < 0)
            break;
        parts << rest.left(dot);
        rest = rest.mid(dot + 1);
    }
    parts << rest;

    QList<qint64> numbers;
    for (QStringView part : parts) {
        if (part.isEmpty())
            continue;
        // Just the leading digits of a part count: "2-static" gives 2, while "git-2024" has none
        // and is skipped.
        qsizetype digits = 0;
        while (digits < part.size() && part[digits] >= u'0' && part[digits] <= u'9')
            ++digits;
        if (digits == 0)
            continue;
        bool ok = false;
        const qint64 value = part.left(digits).toLongLong(&ok);
        // A number too large for qint64 is left out, not clamped.
        if (ok)
            numbers << value;
    }
    return numbers;
}

std::strong_ordering compare(const QString &a, const QString &b)
{
    const QList<qint64> left = numericComponents(a);
    if (left.isEmpty())
        return std::strong_ordering::greater;
    const QList<qint64> right = numericComponents(b);
    const qsizetype length = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < length; ++i) {
        // The shorter list is padded with zeros: "5.1" equals "5.1.0", and "5.1.6" is greater
        // because 6 is compared with 0.
        const qint64 x = i < left.size() ? left[i] : 0;
        const qint64 y = i < right.size() ? right[i] : 0;
        if (x != y)
            return x < y ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    return std::strong_ordering::equal;
}

} // namespace VersionOrder
