#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>

// The signal of PendingEdits, which as a template cannot declare one itself:
// `changed` fires whenever the edits a save failed to write (their files or
// their reasons) change. Interface thread only.
class PendingEditsSignal : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Runs `onChange` in `context` after every `changed`: what a store's
    // UnsavedEdits::observeUnsaved answers.
    QMetaObject::Connection observe(QObject *context, std::function<void()> onChange);

Q_SIGNALS:
    void changed();
};
