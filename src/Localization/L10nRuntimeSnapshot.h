#pragma once

#include "Localization/FormatArg.h"
#include "Localization/L10nEntry.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QReadWriteLock>
#include <QString>

#include <memory>

// A thread-safe copy of every resolved interface text with the active locale,
// republished whole by the localization store after each change of language or
// packs. Any thread may read; a reader sees one whole table, never a mix.
class L10nRuntimeSnapshot
{
public:
    struct State {
        QHash<QString, L10nEntry> strings;
        QLocale locale = QLocale::system();
    };

    static L10nRuntimeSnapshot &shared();

    // Replaces the whole state (interface thread only).
    void publish(QHash<QString, L10nEntry> strings, const QLocale &locale);

    // The text of `rawKey`: the raw key itself when no entry exists; the plain
    // text or plural `other` form, formatted with `arguments` when there are any.
    QString text(const QString &rawKey, const QList<FormatArg> &arguments = {}) const;

    QLocale locale() const;

    // The whole state as last published, for a caller that puts it back later.
    State state() const;

private:
    mutable QReadWriteLock m_lock;
    // Published as one immutable block: readers copy the pointer under the lock
    // and do the lookup and formatting after releasing it.
    std::shared_ptr<const State> m_state = std::make_shared<const State>();
};
