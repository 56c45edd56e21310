#pragma once

#include <QObject>
#include <QPointer>

// A non-owning link to another store seen through one of its interfaces. When
// the implementation is a QObject the link notices its destruction and reads
// as absent afterwards; otherwise the caller keeps the object alive.
template <typename Interface>
class WeakLink
{
public:
    WeakLink() = default;
    explicit WeakLink(Interface *target) { reset(target); }

    void reset(Interface *target = nullptr)
    {
        m_target = target;
        m_object = dynamic_cast<QObject *>(target);
        m_tracked = m_object != nullptr;
    }

    Interface *get() const
    {
        if (m_tracked && m_object.isNull())
            return nullptr;
        return m_target;
    }

    Interface *operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    Interface *m_target = nullptr;
    QPointer<QObject> m_object;
    bool m_tracked = false;
};
