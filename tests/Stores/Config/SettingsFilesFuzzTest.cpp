// Thousands of damaged "config.json" and "presets.json" files, the same on
// every run: the readers neither crash nor hang, what they accept writes back
// without growing, and a file they refuse is never written over (it is kept
// aside whole before the first write).
#include "Foundation/JsonFileWriter.h"
#include "Foundation/JsonInput.h"
#include "Foundation/SerialFileWriter.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Config/UserPresetStore.h"
#include "support/AsyncTest.h"
#include "support/ConfigStoreTestSupport.h"
#include "support/InMemoryCredentialStore.h"
#include "support/JsonMutator.h"
#include "support/QuietAppLog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace {

constexpr int kInputs = 2000;
// Every so many inputs also go through a whole store: load, change, write.
constexpr int kStoreEvery = 30;

// A new file each time: on ext4 truncating an existing file flushes it to disk
// on close, which thousands of times over would be most of the test's time.
void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile::remove(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readRaw(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files set aside in `folder` for `name`; removes them, returns their bytes.
QList<QByteArray> takeKeptAside(const QString &folder, const QString &name)
{
    QList<QByteArray> kept;
    QDir dir(folder);
    for (const QString &entry : dir.entryList({name + QStringLiteral(".unreadable-*")}, QDir::AllEntries | QDir::System)) {
        kept << readRaw(dir.filePath(entry));
        dir.remove(entry);
    }
    return kept;
}

QByteArray configSeed()
{
    AppConfiguration c = AppConfiguration::fresh();
    for (int i = 0; i < 3; ++i)
        c.fileHistory.append({QStringLiteral("/home/u/Videos/clip %1.mp4").arg(i), QStringLiteral("clip %1.mp4").arg(i),
                              QDateTime(QDate(2025, 3, 1), QTime(8, 15, i), Qt::UTC)});
    c.exportSpecFolderNames.insert(QStringLiteral("proxy"), QStringLiteral("Proxies"));
    c.activeSpeedPresetIndex = 2;
    return ConfigStore::encode(c);
}

QByteArray presetsSeed()
{
    UserPresetStoreFile file;
    for (int i = 0; i < 3; ++i) {
        SegmentExportSettings settings;
        settings.codec = ExportCodec::hevc;
        settings.size = 720 + i;
        settings.hardwareEngines = {{HardwareEngine::nvenc, HardwareControlMode::bitrate, std::nullopt, 12.5}};
        settings.extraParams = {QStringLiteral("-tune"), QStringLiteral("film")};
        UserExportPreset preset = UserPresetStore::makePreset(QStringLiteral("kadrel.user.%1").arg(i),
                                                              QStringLiteral("Preset %1").arg(i), settings);
        preset.exportFolderName = QStringLiteral("Out %1").arg(i);
        file.presets.append(preset);
    }
    file.defaultExportType = ExportType::userPreset;
    file.defaultPresetId = QStringLiteral("kadrel.user.1");
    return JsonFileWriter::encode(nlohmann::json(file));
}

} // namespace

TEST(SettingsFilesFuzz, DamagedConfigurationFilesNeitherCrashNorHangNorGetLost)
{
    QuietAppLog quiet;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.json"));
    const QByteArray seed = configSeed();
    JsonMutator mutator(0x6B6164726C01);
    auto writer = std::make_shared<SerialFileWriter>();
    auto keyring = std::make_shared<InMemoryCredentialStore>();
    int accepted = 0;
    int refused = 0;

    for (int i = 0; i < kInputs; ++i) {
        const QByteArray bytes = mutator.mutate(seed);
        writeRaw(path, bytes);
        const ConfigStore::LoadResult result = ConfigStore::load(path);
        if (result.status == ConfigStore::LoadStatus::loaded) {
            ++accepted;
            ASSERT_TRUE(result.configuration);
            // What was accepted writes back as a fixed point: no growth per save.
            const QByteArray once = ConfigStore::encode(*result.configuration);
            writeRaw(path, once);
            const ConfigStore::LoadResult again = ConfigStore::load(path);
            ASSERT_EQ(again.status, ConfigStore::LoadStatus::loaded) << i;
            ASSERT_EQ(ConfigStore::encode(*again.configuration), once) << i;
            writeRaw(path, bytes);
        } else {
            ++refused;
            ASSERT_EQ(result.status, ConfigStore::LoadStatus::unreadable) << i;
            ASSERT_FALSE(result.configuration);
        }

        if (i % kStoreEvery == 0) {
            {
                ConfigStore::Options options;
                options.folder = dir.path();
                options.credentials = keyring;
                options.saveTimer = std::make_unique<ConfigTestSaveTimer>(std::make_shared<ConfigTestClock>());
                options.writer = writer;
                ConfigStore store(std::move(options));
                store.setLandscapeSwapsSubtitleAndSegments(!store.landscapeSwapsSubtitleAndSegments());
            }
            const QList<QByteArray> kept = takeKeptAside(dir.path(), QStringLiteral("config.json"));
            if (result.status == ConfigStore::LoadStatus::loaded)
                ASSERT_TRUE(kept.isEmpty()) << i;
            else
                ASSERT_EQ(kept, QList<QByteArray>{bytes}) << i << ": the refused file is kept whole";
            ASSERT_EQ(ConfigStore::load(path).status, ConfigStore::LoadStatus::loaded) << i;
        }
    }
    // The table really exercises both sides.
    EXPECT_GT(accepted, kInputs / 50);
    EXPECT_GT(refused, kInputs / 2);
}

TEST(SettingsFilesFuzz, DamagedPresetFilesNeitherCrashNorHangNorGetLost)
{
    QuietAppLog quiet;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("presets.json"));
    const QByteArray seed = presetsSeed();
    JsonMutator mutator(0x6B6164726C02);
    auto writer = std::make_shared<SerialFileWriter>();
    int accepted = 0;
    int refused = 0;

    for (int i = 0; i < kInputs; ++i) {
        const QByteArray bytes = mutator.mutate(seed);
        writeRaw(path, bytes);
        // Whether the file decodes at all, judged apart from the store.
        std::optional<UserPresetStoreFile> decoded;
        try {
            decoded = JsonInput::parse(bytes).get<UserPresetStoreFile>();
        } catch (const std::exception &) {
        }
        decoded ? ++accepted : ++refused;

        QList<UserExportPreset> before;
        {
            UserPresetStore store(path, writer);
            before = store.presets();
            ASSERT_EQ(before.size(), decoded ? decoded->presets.size() : 0) << i;
            // The default always satisfies the store's rule.
            switch (store.defaultExportType()) {
            case ExportType::master:
                ASSERT_FALSE(store.defaultPresetId()) << i;
                break;
            case ExportType::userPreset:
                ASSERT_TRUE(store.defaultPreset()) << i;
                break;
            case ExportType::builtinPreset:
                ASSERT_TRUE(store.defaultBuiltInPreset()) << i;
                break;
            default:
                FAIL() << i << ": default " << rawValue(store.defaultExportType()).toStdString();
            }
            if (i % kStoreEvery == 0) {
                ASSERT_TRUE(AsyncTest::run(store.add(QStringLiteral("Added"), SegmentExportSettings()))) << i;
            }
        }
        if (i % kStoreEvery != 0)
            continue;
        const QList<QByteArray> kept = takeKeptAside(dir.path(), QStringLiteral("presets.json"));
        if (decoded)
            ASSERT_TRUE(kept.isEmpty()) << i;
        else
            ASSERT_EQ(kept, QList<QByteArray>{bytes}) << i << ": the refused file is kept whole";
        // Reading again gives what the store held plus the preset added: nothing lost, nothing grown.
        UserPresetStore reread(path, writer);
        ASSERT_EQ(reread.presets().size(), before.size() + 1) << i;
        for (int p = 0; p < before.size(); ++p)
            ASSERT_EQ(reread.presets().at(p), before.at(p)) << i;
    }
    EXPECT_GT(accepted, kInputs / 50);
    EXPECT_GT(refused, kInputs / 2);
}
