#pragma once

#include "Stores/PendingEditsSignal.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>

// Edits not yet known to be on disk, by file (`key`), for a store that serves
// UnsavedEdits: the newest `Record` handed to a write of each file, that
// write's number and, once a write of it failed, why. An entry lives from the
// moment its write begins until a write of it is known to be on disk or the
// user gives it up, so a failed save keeps its edits for a retry or the quit;
// only the newest write of a file decides its outcome, an older one ending
// late changes nothing. A store whose edits are its current state keeps no
// record (Record = std::monostate). Interface thread only.
template <typename Record>
class PendingEdits : public PendingEditsSignal
{
public:
    struct Entry {
        QString key;
        Record record{};
        quint64 sequence = 0;
        std::optional<QString> failure; // why its newest finished write failed
        quint64 failedAt = 0;           // the order of failures, for failed()
    };

    // A write of `record` for `key` begins: returns its number. A failure kept
    // for the key stays until this write's outcome is known.
    quint64 begin(const QString &key, Record record = {})
    {
        Entry &entry = entryFor(key);
        entry.record = std::move(record);
        entry.sequence = ++m_sequence;
        return entry.sequence;
    }

    // Keeps `record` for `key` as a failed write, for `reason` (a save made
    // elsewhere failed): it replaces what was kept for the key, as its newest
    // failure.
    void keepFailed(const QString &key, Record record, const QString &reason)
    {
        Entry &entry = entryFor(key);
        entry.record = std::move(record);
        entry.sequence = ++m_sequence;
        entry.failure = reason;
        entry.failedAt = ++m_failures;
        Q_EMIT changed();
    }

    // The outcome of write `sequence` of `key`, none when it succeeded: true
    // when it counts (it is the key's newest write). A success forgets the
    // entry; a failure keeps it, with its reason.
    bool finish(const QString &key, quint64 sequence, const std::optional<QString> &failure)
    {
        const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                     [&](const Entry &entry) { return entry.key == key; });
        if (it == m_entries.end() || it->sequence != sequence)
            return false;
        const bool wasFailed = it->failure.has_value();
        if (!failure) {
            m_entries.erase(it);
            if (wasFailed)
                Q_EMIT changed();
            return true;
        }
        if (wasFailed && *it->failure == *failure)
            return true;
        if (!wasFailed)
            it->failedAt = ++m_failures;
        it->failure = failure;
        Q_EMIT changed();
        return true;
    }

    // The entries whose newest finished write failed, oldest failure first.
    QList<Entry> failed() const
    {
        QList<Entry> out;
        for (const Entry &entry : m_entries)
            if (entry.failure)
                out.append(entry);
        std::sort(out.begin(), out.end(), [](const Entry &a, const Entry &b) { return a.failedAt < b.failedAt; });
        return out;
    }
    bool hasFailed() const
    {
        return std::any_of(m_entries.begin(), m_entries.end(), [](const Entry &entry) { return entry.failure; });
    }
    // The failure kept for `key`, if any.
    std::optional<QString> failure(const QString &key) const
    {
        const Entry *found = entry(key);
        return found ? found->failure : std::nullopt;
    }
    const Entry *entry(const QString &key) const
    {
        for (const Entry &entry : m_entries)
            if (entry.key == key)
                return &entry;
        return nullptr;
    }
    // Every file not known to be on disk: being written, or failed.
    QStringList keys() const
    {
        QStringList out;
        for (const Entry &entry : m_entries)
            out.append(entry.key);
        return out;
    }
    bool isEmpty() const { return m_entries.isEmpty(); }

    // Forgets what is kept for `key`: a newer state of the file was written
    // another way. True when anything was.
    bool forget(const QString &key)
    {
        const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                     [&](const Entry &entry) { return entry.key == key; });
        if (it == m_entries.end())
            return false;
        const bool wasFailed = it->failure.has_value();
        m_entries.erase(it);
        if (wasFailed)
            Q_EMIT changed();
        return true;
    }

    // Gives up every failed entry (nothing more is written for it): their
    // keys, oldest failure first.
    QStringList discardFailed()
    {
        QStringList given;
        for (const Entry &entry : failed())
            given.append(entry.key);
        if (given.isEmpty())
            return given;
        m_entries.removeIf([](const Entry &entry) { return entry.failure.has_value(); });
        Q_EMIT changed();
        return given;
    }

private:
    Entry &entryFor(const QString &key)
    {
        for (Entry &entry : m_entries)
            if (entry.key == key)
                return entry;
        Entry entry;
        entry.key = key;
        m_entries.append(std::move(entry));
        return m_entries.last();
    }

    QList<Entry> m_entries;
    quint64 m_sequence = 0;
    quint64 m_failures = 0;
};
