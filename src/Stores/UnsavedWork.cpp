/*
 * Presents several sources of unsaved edits as a single one. attach replaces the set of sources
 * and forwards their change notices as one signal; the other methods walk the sources in attach
 * order, skip those that have gone, and join lists or results.
 */
#include "Stores/UnsavedWork.h"

UnsavedWork::UnsavedWork(QObject *parent) : QObject(parent) {}

void UnsavedWork::attach(const QList<UnsavedEdits *> &sources)
{
    // Without this, a source attached twice would signal twice and a dropped one would still
    // signal.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    m_connections.clear();
    m_sources.clear();
    for (UnsavedEdits *source : sources) {
        if (!source)
            continue;
        m_sources.append(WeakLink<UnsavedEdits>(source));
        m_connections.append(source->observeUnsaved(this, [this] { Q_EMIT unsavedEditsChanged(); }));
    }
    // Sent once the new set is complete, as the joined list may differ even though no source
    // changed.
    Q_EMIT unsavedEditsChanged();
}

QList<UnsavedEdits::Item> UnsavedWork::unsavedEdits() const
{
    QList<Item> items;
    for (const WeakLink<UnsavedEdits> &source : m_sources) {
        if (UnsavedEdits *edits = source.get())
            items.append(edits->unsavedEdits());
    }
    return items;
}

void UnsavedWork::retryUnsaved()
{
    for (const WeakLink<UnsavedEdits> &source : std::as_const(m_sources)) {
        // Sources that hold nothing pending are not asked to write.
        if (UnsavedEdits *edits = source.get(); edits && !edits->unsavedEdits().isEmpty())
            edits->retryUnsaved();
    }
}

bool UnsavedWork::saveAllNow()
{
    bool saved = true;
    for (const WeakLink<UnsavedEdits> &source : std::as_const(m_sources)) {
        // The call stands left of && on purpose: with `saved` first, one failure would
        // short-circuit the remaining saves.
        if (UnsavedEdits *edits = source.get())
            saved = edits->saveAllNow() && saved;
    }
    return saved;
}

QList<UnsavedEdits::Content> UnsavedWork::unsavedContents() const
{
    QList<Content> contents;
    for (const WeakLink<UnsavedEdits> &source : m_sources) {
        if (UnsavedEdits *edits = source.get())
            contents.append(edits->unsavedContents());
    }
    return contents;
}

void UnsavedWork::discardUnsaved()
{
    for (const WeakLink<UnsavedEdits> &source : std::as_const(m_sources)) {
        if (UnsavedEdits *edits = source.get())
            edits->discardUnsaved();
    }
}

QMetaObject::Connection UnsavedWork::observeUnsaved(QObject *context, std::function<void()> onChange)
{
    return connect(this, &UnsavedWork::unsavedEditsChanged, context, std::move(onChange));
}
