#pragma once

#include <QtGlobal>

#include <optional>

// Enumerations that travel as integer codes in the cloud service's JSON. Each
// specialises IntCodeTable with its cases and codes and names the case that
// stands for every code it does not list.
//
//     template <> struct IntCodeTable<CloudStage> {
//         static constexpr CloudStage unknown = CloudStage::unknown;
//         static constexpr std::array entries = {std::pair{CloudStage::awaitingUpload, qint64(1)}, ...};
//     };
template <typename E>
struct IntCodeTable;

namespace IntCode {

template <typename E>
qint64 code(E value)
{
    for (const auto &[c, v] : IntCodeTable<E>::entries)
        if (c == value)
            return v;
    return -1;
}

// The case with exactly this code; none for a code the table does not list.
template <typename E>
std::optional<E> exact(qint64 code)
{
    for (const auto &[c, v] : IntCodeTable<E>::entries)
        if (v == code)
            return c;
    return std::nullopt;
}

// Never fails: a missing or unlisted code gives the table's unknown case.
template <typename E>
E lenient(std::optional<qint64> code)
{
    if (!code)
        return IntCodeTable<E>::unknown;
    return exact<E>(*code).value_or(IntCodeTable<E>::unknown);
}

} // namespace IntCode
