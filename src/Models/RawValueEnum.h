#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Enumerations stored in JSON as fixed texts. Each such enumeration specialises
// RawValueTable with its cases in declaration order and their stored texts:
//
//     template <> struct RawValueTable<ExportCodec> {
//         static constexpr std::string_view typeName = "ExportCodec";
//         static constexpr std::array entries = { std::pair{ExportCodec::follow, std::string_view("follow")}, ... };
//     };
//
// and gets rawValue(), fromRawValue<E>(), allCases<E>() and, declared with
// KADREL_RAW_VALUE_JSON below and defined in its source with
// KADREL_RAW_VALUE_JSON_DEFINITIONS (Models/RawValueJson.h), the strict JSON
// conversion. A text outside the table is never mapped to some case: it
// is a reading error of the record that holds it.
template <typename E>
struct RawValueTable;

// The stored text of a case.
template <typename E>
QString rawValue(E value)
{
    for (const auto &[c, text] : RawValueTable<E>::entries) {
        if (c == value)
            return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    return {};
}

template <typename E>
std::string rawValueUtf8(E value)
{
    for (const auto &[c, text] : RawValueTable<E>::entries) {
        if (c == value)
            return std::string(text);
    }
    return {};
}

// The case whose stored text is exactly `text` (case-sensitive, no trimming).
template <typename E>
std::optional<E> fromRawValue(std::string_view text)
{
    for (const auto &[c, raw] : RawValueTable<E>::entries) {
        if (raw == text)
            return c;
    }
    return std::nullopt;
}

template <typename E>
std::optional<E> fromRawValue(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    return fromRawValue<E>(std::string_view(utf8.constData(), size_t(utf8.size())));
}

template <typename E>
std::optional<E> fromRawValue(const QString &text)
{
    return fromRawValue<E>(QStringView(text));
}

// Every case in declaration order.
template <typename E>
QList<E> allCases()
{
    QList<E> result;
    for (const auto &entry : RawValueTable<E>::entries)
        result.append(entry.first);
    return result;
}

// Declares the strict JSON conversion of one enumeration (non-template, so it
// wins over the library's integer conversion of enums). Declared only, so that
// the headers of enumerations need no more than the JSON library's names.
#define KADREL_RAW_VALUE_JSON(E)                      \
    void to_json(nlohmann::json &j, const E &value); \
    void from_json(const nlohmann::json &j, E &value);
