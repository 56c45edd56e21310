#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// Which files that already exist a run of several outputs may write over:
// none (the run stops before writing anything and names every one it found),
// exactly those the user was shown and agreed to replace, or any (a caller
// that decided so itself, such as a test or a benchmark). A Replace the user
// gave for some files never covers another.
class OutputReplacement
{
public:
    // None.
    OutputReplacement() = default;
    // `true`: any; `false`: none.
    OutputReplacement(bool any) : m_any(any) {}
    // Exactly `paths` (absolute, as the question named them).
    static OutputReplacement only(const QStringList &paths);

    bool allows(const QString &path) const { return m_any || m_paths.contains(path); }
    // The files of `existing` this does not allow, in their order.
    QStringList refused(const QStringList &existing) const;

private:
    bool m_any = false;
    QSet<QString> m_paths;
};
