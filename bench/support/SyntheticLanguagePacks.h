#pragma once

// Language pack files made up for the localisation benchmarks: every key (or
// every n-th) with a made-up text, written as the loader expects them.
#include "Localization/L10nKeys.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <nlohmann/json.hpp>

#include <string>

namespace SyntheticLanguagePacks {

// "<lead><key> %@" for every `every`-th text key, starting with the first.
inline nlohmann::json strings(const std::string &lead, int every = 1)
{
    nlohmann::json out = nlohmann::json::object();
    int i = 0;
    for (const auto &entry : L10nKeys::all()) {
        if (i++ % every == 0)
            out[entry.rawKey] = lead + entry.rawKey + " %@";
    }
    return out;
}

// Writes a pack of schema version 1 named after its id to `path`, making its
// folder; `indent` as for nlohmann::json::dump (-1: all on one line).
inline void write(const QString &path, const std::string &id, const nlohmann::json &strings,
                  const char *baseLanguage = nullptr, int indent = -1)
{
    nlohmann::json pack{{"schemaVersion", 1}, {"id", id}, {"name", id}, {"strings", strings}};
    if (baseLanguage)
        pack["baseLanguage"] = baseLanguage;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray::fromStdString(pack.dump(indent)));
}

} // namespace SyntheticLanguagePacks
