/*
 * Builds pack JSON, turns it into bytes and lays the files out in a temporary folder from which a
 * catalog or settings object can be opened. The pack builder and the byte conversion also work
 * alone, for tests that never touch the disk.
 */
#pragma once

#include "Localization/LanguagePackCatalog.h"
#include "Localization/LocalizationStore.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <memory>

// Small language packs written to a temporary folder: a built-in resource root
// ("<root>/LanguagePacks/<id>.json") and a user pack folder.
namespace LanguagePackTestSupport {

// Fields in `extra` are applied last and replace the defaults, so a test can break one field, such
// as {"id", 5}, and leave the rest of the pack valid.
inline nlohmann::json pack(const std::string &id, nlohmann::json strings, nlohmann::json extra = nlohmann::json::object())
{
    nlohmann::json j{{"schemaVersion", 1}, {"id", id}, {"name", id + " name"}, {"strings", std::move(strings)}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        j[it.key()] = it.value();
    return j;
}

inline QByteArray bytes(const nlohmann::json &j)
{
    // dump() throws on text that is not valid UTF-8, so a test for such input has to write its
    // bytes by hand.
    return QByteArray::fromStdString(j.dump(2));
}

inline void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write test file");
    file.write(data);
}

// A pack file padded with white space to exactly `size` bytes.
inline QByteArray packOfSize(const std::string &id, qint64 size)
{
    // White space after the closing brace is still valid JSON, so the padding changes the size
    // alone. `size` must be at least the length of the unpadded pack.
    QByteArray data = bytes(pack(id, {{"common.ok", "OK"}}));
    data.append(QByteArray(size - data.size(), ' '));
    return data;
}

struct Fixture {
    // The folder is deleted together with the fixture, so whatever uses its files should go first.
    QTemporaryDir dir;
    QString builtInRoot() const { return dir.filePath(QStringLiteral("resources")); }
    QString userDir() const { return dir.filePath(QStringLiteral("user/Kadrel/LanguagePacks")); }
    QString settingsPath() const { return dir.filePath(QStringLiteral("settings.ini")); }

    void writeBuiltIn(const std::string &id, const nlohmann::json &strings, const nlohmann::json &extra = nlohmann::json::object())
    {
        writeFile(builtInRoot() + QStringLiteral("/LanguagePacks/") + QString::fromStdString(id) + QStringLiteral(".json"),
                  bytes(pack(id, strings, extra)));
    }
    void writeUser(const QString &fileName, const QByteArray &data) { writeFile(userDir() + QLatin1Char('/') + fileName, data); }
    QString writeOutside(const QString &fileName, const QByteArray &data)
    {
        const QString path = dir.filePath(QStringLiteral("outside/") + fileName);
        writeFile(path, data);
        return path;
    }
    // Loads anew on each call; write the pack files before calling it.
    LanguagePackCatalog catalog() const { return LanguagePackCatalog::load(builtInRoot(), userDir()); }

    std::unique_ptr<QSettings> settings() const
    {
        return std::make_unique<QSettings>(settingsPath(), QSettings::IniFormat);
    }
};

} // namespace LanguagePackTestSupport
