// Saving the settings files on the interface thread: a typical "config.json"
// (twenty recent files, configured groups and folder names; target < 5 ms a
// save) and a change of "presets.json" holding 1,000 presets (< 50 ms).
#include "Stores/ConfigStore.h"
#include "Stores/UserPresetStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

namespace {

// Answers at once, keeps nothing: the bench measures the file, not a keyring.
class NullCredentialStore final : public CredentialStore
{
public:
    QCoro::Task<CredentialResult> read(QString) override { co_return CredentialResult::missing(); }
    QCoro::Task<CredentialResult> write(QString, QString) override { co_return CredentialResult::success(); }
    QCoro::Task<CredentialResult> remove(QString) override { co_return CredentialResult::success(); }
};

void BM_TypicalConfigSave(benchmark::State &state)
{
    QTemporaryDir dir;
    ConfigStore::Options options;
    options.folder = dir.path();
    options.credentials = std::make_shared<NullCredentialStore>();
    ConfigStore store(std::move(options));
    for (int i = 0; i < 20; ++i)
        store.addFileHistory(QStringLiteral("/home/user/Videos/Project %1/clip-%1.mp4").arg(i),
                             QStringLiteral("clip-%1.mp4").arg(i));
    for (const QString &letter : SegmentGroupSetting::letters().mid(0, 8)) {
        store.setSegmentGroupColor(letter, QStringLiteral("#3366CC"));
        store.setSegmentGroupFolderName(letter, QStringLiteral("Group ") + letter);
    }
    store.setExportSpecFolderName(QStringLiteral("Proxies"), QStringLiteral("proxy"));
    store.setCloud({QStringLiteral("cloud-key"), true});
    store.save();

    int index = 0;
    for (auto _ : state) {
        store.setActiveSpeedPresetIndex(index++ % 5); // a change that saves at once
    }
    state.SetLabel("target < 5 ms per save");
}
BENCHMARK(BM_TypicalConfigSave)->Unit(benchmark::kMillisecond);

void BM_PresetsChangeWithThousandPresets(benchmark::State &state)
{
    QTemporaryDir dir;
    UserPresetStore store(dir.filePath(QStringLiteral("presets.json")));
    QList<UserExportPreset> incoming;
    for (int i = 0; i < 1000; ++i) {
        UserExportPreset preset = UserPresetStore::makePreset(QStringLiteral("kadrel.user.%1").arg(i),
                                                              QStringLiteral("Preset %1").arg(i),
                                                              SegmentExportSettings());
        preset.hardwareEngines = {{HardwareEngine::videotoolbox, HardwareControlMode::quality, 60, std::nullopt},
                                  {HardwareEngine::nvenc, HardwareControlMode::bitrate, std::nullopt, 20.0}};
        preset.extraParams = {QStringLiteral("-tune"), QStringLiteral("film")};
        incoming.append(preset);
    }
    store.importPresets(incoming, UserPresetStore::ImportMode::keepBoth);
    const QString id = store.presets().at(500).id;

    int n = 0;
    for (auto _ : state) {
        store.setExportFolderName(id, QStringLiteral("Folder %1").arg(n++)); // one change, one whole write
    }
    state.SetLabel("target < 50 ms per change");
}
BENCHMARK(BM_PresetsChangeWithThousandPresets)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The stores log every save; the bench measures the saving, not the console.
    QLoggingCategory::setFilterRules(QStringLiteral("com.kadrel.app.*=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
