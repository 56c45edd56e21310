#pragma once

#include <QHashFunctions>
#include <QString>

#include <functional>

// The key of one interface text, a dotted lowerCamel path such as "common.ok".
// The table of all keys is L10nKeys; no code builds a key from run-time text.
class L10nKey
{
public:
    explicit L10nKey(QString rawValue) : m_rawValue(std::move(rawValue)) {}

    const QString &rawValue() const { return m_rawValue; }

    friend bool operator==(const L10nKey &a, const L10nKey &b) { return a.m_rawValue == b.m_rawValue; }
    friend bool operator!=(const L10nKey &a, const L10nKey &b) { return !(a == b); }

private:
    QString m_rawValue;
};

inline size_t qHash(const L10nKey &key, size_t seed = 0) noexcept
{
    return qHash(key.rawValue(), seed);
}

template <>
struct std::hash<L10nKey> {
    size_t operator()(const L10nKey &key) const noexcept { return qHash(key.rawValue()); }
};
