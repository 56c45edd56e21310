#pragma once

#include "Models/Export/ExportSpecKey.h"

#include <optional>

// An output's spec and the target short edge its settings fix (none when they fix none).
struct ExportSpecDescriptor {
    ExportSpecKey key;
    std::optional<qint64> size;

    friend bool operator==(const ExportSpecDescriptor &, const ExportSpecDescriptor &) = default;
};

inline size_t qHash(const ExportSpecDescriptor &d, size_t seed = 0)
{
    return qHashMulti(seed, d.key, d.size.has_value(), d.size.value_or(0));
}
