#pragma once

#include <QList>
#include <QString>

#include <compare>

// How ffmpeg's version texts compare: the numbers of "n7.0.2-static" or
// "7:5.1.6-0+deb12u1" in order; a build named only by its git commit counts as new.
namespace VersionOrder {

// "n7.0.2-static" → 7, 0, 2; "N-1234-gabc" and "git-2024" → nothing.
QList<qint64> numericComponents(const QString &version);

// Orders two version texts (less: `a` is older). A version without numbers counts as
// new enough (greater).
std::strong_ordering compare(const QString &a, const QString &b);

} // namespace VersionOrder
