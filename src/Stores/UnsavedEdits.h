#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QString>

#include <functional>

class QObject;

// A store whose edits reach the disk by saves that may fail (a full disk, a
// folder gone read-only): what it holds that a save could not write stays
// pending, in memory, until a later save writes it or the user gives it up.
// The save banner retries it; a quit writes everything first, and asks before
// it throws away what still cannot be written (AppQuitCoordinator).
// Served by the cut-point store (the project file), the subtitle store (a
// subtitle document), the configuration store and the preset store, each
// keeping what is not on disk in a PendingEdits.
class UnsavedEdits
{
public:
    enum class Kind { project, subtitles, settings, presets };
    // One file whose edits are not on disk: which kind, its path and why the
    // last try to write it failed.
    struct Item {
        Kind kind = Kind::project;
        QString path;
        QString reason;

        friend bool operator==(const Item &, const Item &) = default;
    };

    // The whole file an item's edits make, as its save writes it: what a
    // quit on a termination signal keeps in the application's folder when it
    // cannot be written where it belongs (KeptEdits).
    struct Content {
        Item item;
        QByteArray bytes;
    };

    virtual ~UnsavedEdits() = default;

    // The edits a save failed to write, still held; empty when everything is
    // on disk or on its way there.
    virtual QList<Item> unsavedEdits() const = 0;
    // Starts writing them again; the outcome arrives as a change.
    virtual void retryUnsaved() = 0;
    // Writes every edit not known to be on disk (waiting for its delay, being
    // written, or failed) before it returns: true when all of it is on disk.
    // Blocks: for a quit, when nothing else will run any more.
    virtual bool saveAllNow() = 0;
    // Gives up what could not be written: nothing more is written for it.
    virtual void discardUnsaved() = 0;
    // The files of unsavedEdits(), whole, in its order.
    virtual QList<Content> unsavedContents() const = 0;
    // Runs `onChange` in `context` whenever unsavedEdits() may have changed.
    virtual QMetaObject::Connection observeUnsaved(QObject *context, std::function<void()> onChange) = 0;
};
