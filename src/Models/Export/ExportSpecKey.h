#pragma once

#include "Models/ExportType.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

// The identity of an export spec: what names an output's spec folder.
struct ExportSpecKey {
    enum class Case {
        type,          // an output identified by its export type alone (master, audio get a folder)
        builtinPreset, // a built-in preset by id
        template_,     // a user preset by id
        unknownPreset, // a preset that no longer resolves, by its last known id
        oneOffCustom,  // custom settings, by their target short edge
    };

    Case kind = Case::type;
    ExportType exportType = ExportType::master; // payload of `type`
    std::optional<QString> id;                  // payload of builtinPreset, template_ (always set), unknownPreset
    std::optional<qint64> size;                 // payload of oneOffCustom

    static ExportSpecKey type(ExportType t) { return {Case::type, t, std::nullopt, std::nullopt}; }
    static ExportSpecKey builtinPreset(std::optional<QString> id) { return {Case::builtinPreset, ExportType::master, std::move(id), std::nullopt}; }
    static ExportSpecKey template_(const QString &id) { return {Case::template_, ExportType::master, id, std::nullopt}; }
    static ExportSpecKey unknownPreset(std::optional<QString> id) { return {Case::unknownPreset, ExportType::master, std::move(id), std::nullopt}; }
    static ExportSpecKey oneOffCustom(std::optional<qint64> size) { return {Case::oneOffCustom, ExportType::master, std::nullopt, size}; }

    // Same case and equal payloads; an absent payload equals only an absent one.
    friend bool operator==(const ExportSpecKey &a, const ExportSpecKey &b)
    {
        if (a.kind != b.kind)
            return false;
        switch (a.kind) {
        case Case::type: return a.exportType == b.exportType;
        case Case::builtinPreset:
        case Case::template_:
        case Case::unknownPreset: return a.id == b.id;
        case Case::oneOffCustom: return a.size == b.size;
        }
        return false;
    }
};

inline size_t qHash(const ExportSpecKey &key, size_t seed = 0)
{
    switch (key.kind) {
    case ExportSpecKey::Case::type:
        return qHashMulti(seed, int(key.kind), rawValue(key.exportType));
    case ExportSpecKey::Case::builtinPreset:
    case ExportSpecKey::Case::template_:
    case ExportSpecKey::Case::unknownPreset:
        return qHashMulti(seed, int(key.kind), key.id.has_value(), key.id.value_or(QString()));
    case ExportSpecKey::Case::oneOffCustom:
        return qHashMulti(seed, int(key.kind), key.size.has_value(), key.size.value_or(0));
    }
    return seed;
}
