/*
 * Handlers are appended to a list and walked from its back, so the one pushed last is asked first.
 */
#include "Foundation/KeyEventCapture.h"

KeyEventCapture &KeyEventCapture::shared()
{
    static KeyEventCapture instance;
    return instance;
}

QUuid KeyEventCapture::push(Handler handler)
{
    const QUuid id = QUuid::createUuid();
    m_entries.append(Entry{id, std::move(handler)});
    return id;
}

void KeyEventCapture::remove(const QUuid &id)
{
    m_entries.removeIf([&id](const Entry &entry) { return entry.id == id; });
}

bool KeyEventCapture::handle(const KeyPress &press) const
{
    if (m_entries.isEmpty())
        return false;
    const QList<Entry> entries = m_entries; // the walk keeps this snapshot
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        // An empty std::function throws when called, so it is passed over like a handler that
        // declined.
        if (it->handler && it->handler(press))
            return true;
    }
    return false;
}
