#pragma once

#include <QHashFunctions>
#include <QString>

#include <functional>

// The key of one interface text, a dotted lowerCamel path such as "common.ok".
// The keys are declared group by group beside it (L10nKeys::Common::ok in
// L10nKeys/Common.h), all generated from L10nKeys.txt; no code builds a key from
// run-time text.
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
