#pragma once

#include "Stores/UnsavedEdits.h"
#include "Stores/WeakLink.h"

#include <QList>
#include <QObject>

// Every store's unsaved edits as one (UnsavedEdits over all of them), for the
// save banner and the quit guard: what could not be written, a retry of all
// of it, the writes a quit makes first and the giving up a quit asks for.
// Interface thread only.
class UnsavedWork : public QObject, public UnsavedEdits
{
    Q_OBJECT

public:
    explicit UnsavedWork(QObject *parent = nullptr);

    // Non-owning; a store that goes away counts as holding nothing.
    void attach(const QList<UnsavedEdits *> &sources);

    QList<Item> unsavedEdits() const override;
    void retryUnsaved() override;
    // Every source writes, even after one failed: as much as can be is saved.
    bool saveAllNow() override;
    void discardUnsaved() override;
    QList<Content> unsavedContents() const override;
    QMetaObject::Connection observeUnsaved(QObject *context, std::function<void()> onChange) override;

Q_SIGNALS:
    void unsavedEditsChanged();

private:
    QList<WeakLink<UnsavedEdits>> m_sources;
    QList<QMetaObject::Connection> m_connections;
};
