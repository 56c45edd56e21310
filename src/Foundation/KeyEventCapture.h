#pragma once

#include "Foundation/KeyPress.h"

#include <QList>
#include <QUuid>

#include <functional>

// A stack of temporary key handlers. A transient piece of interface that wants
// the keyboard while it is shown pushes a handler and removes it when it goes;
// the keyboard manager offers every key press of the main window to the
// handlers, newest first, before it looks at any shortcut. A handler that
// returns true has taken the press. Interface thread only.
class KeyEventCapture
{
public:
    using Handler = std::function<bool(const KeyPress &)>;

    // The instance the keyboard manager consults; made on first use.
    static KeyEventCapture &shared();

    KeyEventCapture() = default;
    KeyEventCapture(const KeyEventCapture &) = delete;
    KeyEventCapture &operator=(const KeyEventCapture &) = delete;

    // Adds `handler` as the newest; keep the id to remove it.
    QUuid push(Handler handler);
    // Removes the entries with `id`; an unknown id changes nothing.
    void remove(const QUuid &id);
    // Offers `press` to the handlers, newest first, until one takes it. The
    // walk uses the stack as it was when it began: a handler that pushes or
    // removes changes the stack for the next press.
    bool handle(const KeyPress &press) const;

    qsizetype count() const { return m_entries.size(); }

private:
    struct Entry {
        QUuid id;
        Handler handler;
    };

    QList<Entry> m_entries; // oldest first
};
