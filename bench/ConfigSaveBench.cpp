// What a change of the settings files costs the interface thread, now that
// encoding and the atomic write go to the background writer: a typical
// "config.json" (twenty recent files, configured groups and folder names) and
// a change of "presets.json" holding 1,000 presets. The "UI thread" figures
// include handling the ends of the writes (the event loop's share); the
// "with write" figures wait for the disk too, as every change used to.
#include "Foundation/SerialFileWriter.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Config/UserPresetStore.h"
#include "support/NullCredentialStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

namespace {

// The writer is shared with the caller, which can then wait for the disk through it without going
// through the store.
std::unique_ptr<ConfigStore> typicalConfigStore(const QString &folder, std::shared_ptr<SerialFileWriter> writer)
{
    ConfigStore::Options options;
    options.folder = folder;
    options.credentials = std::make_shared<NullCredentialStore>();
    options.writer = std::move(writer);
    auto store = std::make_unique<ConfigStore>(std::move(options));
    for (int i = 0; i < 20; ++i)
        store->addFileHistory(QStringLiteral("/home/user/Videos/Project %1/clip-%1.mp4").arg(i),
                              QStringLiteral("clip-%1.mp4").arg(i));
    for (const QString &letter : SegmentGroupSetting::letters().mid(0, 8)) {
        store->setSegmentGroupColor(letter, QStringLiteral("#3366CC"));
        store->setSegmentGroupFolderName(letter, QStringLiteral("Group ") + letter);
    }
    store->setExportSpecFolderName(QStringLiteral("Proxies"), QStringLiteral("proxy"));
    store->setCloud({QStringLiteral("cloud-key"), true});
    // The saves caused by filling the store are pushed out here, and the events waiting by then
    // are handled, so that less of the preparation spills into the caller's timed loop.
    store->flushPendingSave();
    QCoreApplication::processEvents();
    return store;
}

void BM_ConfigChangeUIThread(benchmark::State &state)
{
    QTemporaryDir dir;
    auto writer = std::make_shared<SerialFileWriter>();
    auto store = typicalConfigStore(dir.path(), writer);
    int index = 0;
    // Only the body of this loop is timed; building the store above and the flush below are not.
    for (auto _ : state) {
        // The index runs 0, 1, 2, 3, 4 and back to 0, so no iteration repeats the value set by the
        // one before it.
        store->setActiveSpeedPresetIndex(index++ % 5); // a change that saves at once
        QCoreApplication::processEvents();
    }
    // Whatever is still unsaved is flushed after the last timed change, before the temporary
    // folder goes away.
    store->flushPendingSave();
    state.SetLabel("interface thread per change (was 2-6 ms with the write)");
}
BENCHMARK(BM_ConfigChangeUIThread)->Unit(benchmark::kMicrosecond);

void BM_ConfigChangeWithWrite(benchmark::State &state)
{
    QTemporaryDir dir;
    auto writer = std::make_shared<SerialFileWriter>();
    auto store = typicalConfigStore(dir.path(), writer);
    int index = 0;
    for (auto _ : state) {
        store->setActiveSpeedPresetIndex(index++ % 5);
        // This wait is what sets the loop apart from the one in BM_ConfigChangeUIThread. Each
        // iteration finishes its own write before the next change, so writes cannot pile up or
        // overlap.
        writer->flush(); // the disk's share, now off the interface thread
        QCoreApplication::processEvents();
    }
    state.SetLabel("change and its atomic write, end to end");
}
BENCHMARK(BM_ConfigChangeWithWrite)->Unit(benchmark::kMillisecond);

// Each preset gets its own id and name from the index, and all of them go in through one import
// call instead of a thousand separate changes. The callers then pick the preset at index 500, so
// the import must leave more than 500 in the store.
std::unique_ptr<UserPresetStore> thousandPresets(const QString &path, std::shared_ptr<SerialFileWriter> writer)
{
    auto store = std::make_unique<UserPresetStore>(path, std::move(writer));
    QList<UserExportPreset> incoming;
    for (int i = 0; i < 1000; ++i) {
        UserExportPreset preset = UserPresetStore::makePreset(QStringLiteral("kadrel.user.%1").arg(i),
                                                              QStringLiteral("Preset %1").arg(i),
                                                              SegmentExportSettings());
        // One engine is controlled by quality and the other by bitrate, each leaving the other
        // value empty, so both shapes are part of what gets encoded.
        preset.hardwareEngines = {{HardwareEngine::videotoolbox, HardwareControlMode::quality, 60, std::nullopt},
                                  {HardwareEngine::nvenc, HardwareControlMode::bitrate, std::nullopt, 20.0}};
        preset.extraParams = {QStringLiteral("-tune"), QStringLiteral("film")};
        incoming.append(preset);
    }
    auto importing = store->importPresets(incoming, UserPresetStore::ImportMode::keepBoth);
    Q_UNUSED(importing);
    store->flush();
    QCoreApplication::processEvents();
    return store;
}

void BM_PresetChangeUIThread(benchmark::State &state)
{
    QTemporaryDir dir;
    auto writer = std::make_shared<SerialFileWriter>();
    auto store = thousandPresets(dir.filePath(QStringLiteral("presets.json")), writer);
    // The id is copied once, outside the timing, so the loop does not look up the list again after
    // each change. Index 500 lies in the middle of the thousand.
    const QString id = store->presets().at(500).id;
    int n = 0;
    for (auto _ : state) {
        // The counter gives a new folder name every time (Folder 0, Folder 1 and so on), so no
        // iteration sets the name that is already there.
        auto changing = store->setExportFolderName(id, QStringLiteral("Folder %1").arg(n++)); // one change
        Q_UNUSED(changing);
        QCoreApplication::processEvents();
    }
    store->flush();
    QCoreApplication::processEvents();
    state.SetLabel("interface thread per change, 1,000 presets (was 14-18 ms with the write)");
}
BENCHMARK(BM_PresetChangeUIThread)->Unit(benchmark::kMicrosecond);

void BM_PresetChangeWithWrite(benchmark::State &state)
{
    QTemporaryDir dir;
    auto writer = std::make_shared<SerialFileWriter>();
    auto store = thousandPresets(dir.filePath(QStringLiteral("presets.json")), writer);
    const QString id = store->presets().at(500).id;
    int n = 0;
    for (auto _ : state) {
        auto changing = store->setExportFolderName(id, QStringLiteral("Folder %1").arg(n++));
        Q_UNUSED(changing);
        // The writer is flushed inside the timed loop, so the figure covers one full write of the
        // presets for each change, where BM_PresetChangeUIThread leaves the writes to the
        // background.
        writer->flush();
        QCoreApplication::processEvents();
    }
    state.SetLabel("change, encoding and atomic write of 1,000 presets, end to end");
}
BENCHMARK(BM_PresetChangeWithWrite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The application object comes first because the benchmarks call processEvents(), which needs
    // it to deliver anything.
    QCoreApplication app(argc, argv);
    // The stores log every save; the bench measures the saving, not the console.
    QLoggingCategory::setFilterRules(QStringLiteral("com.kadrel.app.*=false"));
    // Takes the benchmark library's own flags, such as a filter, out of the arguments before the
    // run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
