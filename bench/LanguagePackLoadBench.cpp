// Loading the five built-in language packs as at start-up: the packs compiled
// into the application (when present) and, always, five synthetic packs of
// every key written to a temporary folder. The start-up figure adds the user
// folder scan, the persisted choice and the first snapshot publication.
#include "Localization/L10nKeys.h"
#include "Localization/LanguagePackCatalog.h"
#include "Localization/LocalizationStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace {

QTemporaryDir &syntheticRoot()
{
    static QTemporaryDir dir;
    static const bool written = [] {
        for (const char *id : {"zh-Hans", "en", "ja", "ko", "ru"}) {
            nlohmann::json strings = nlohmann::json::object();
            for (const auto &entry : L10nKeys::all())
                strings[entry.rawKey] = std::string(id) + ": a typical interface text for " + entry.rawKey + " %@";
            const nlohmann::json pack{{"schemaVersion", 1}, {"id", id}, {"name", id}, {"strings", strings}};
            const QString path = dir.filePath(QStringLiteral("resources/LanguagePacks/%1.json").arg(QLatin1String(id)));
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray::fromStdString(pack.dump(2)));
        }
        QDir().mkpath(dir.filePath(QStringLiteral("user")));
        return true;
    }();
    (void)written;
    return dir;
}

void BM_LoadCompiledInPacks(benchmark::State &state)
{
    if (LanguagePackCatalog::loadBuiltInPacks().isEmpty()) {
        state.SkipWithError("no built-in packs compiled in yet");
        return;
    }
    qsizetype packs = 0;
    for (auto _ : state) {
        const QList<LanguagePack> loaded = LanguagePackCatalog::loadBuiltInPacks();
        packs = loaded.size();
        benchmark::DoNotOptimize(packs);
    }
    state.counters["packs"] = double(packs);
}
BENCHMARK(BM_LoadCompiledInPacks)->Unit(benchmark::kMillisecond);

void BM_LoadSyntheticPacks(benchmark::State &state)
{
    const QString root = syntheticRoot().filePath(QStringLiteral("resources"));
    qsizetype packs = 0;
    for (auto _ : state) {
        const QList<LanguagePack> loaded = LanguagePackCatalog::loadBuiltInPacks(root);
        packs = loaded.size();
        benchmark::DoNotOptimize(packs);
    }
    state.counters["packs"] = double(packs);
    state.counters["keys"] = double(L10nKeys::all().size());
}
BENCHMARK(BM_LoadSyntheticPacks)->Unit(benchmark::kMillisecond);

void BM_StoreStartUpWithSyntheticPacks(benchmark::State &state)
{
    QTemporaryDir &dir = syntheticRoot();
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    for (auto _ : state) {
        LocalizationStore store(LanguagePackCatalog::load(dir.filePath(QStringLiteral("resources")),
                                                          dir.filePath(QStringLiteral("user"))),
                                &settings);
        benchmark::DoNotOptimize(store.revision());
    }
}
BENCHMARK(BM_StoreStartUpWithSyntheticPacks)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Missing built-in packs are logged on every load; keep the figures readable.
    QLoggingCategory::setFilterRules(QStringLiteral("com.kadrel.app.localization=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
