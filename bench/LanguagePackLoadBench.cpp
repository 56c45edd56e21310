// Loading the built-in language packs as at start-up: the packs compiled
// into the application (when present) and, always, a synthetic pack of every
// key for each built-in language, written to a temporary folder. The start-up figure adds the user
// folder scan, the persisted choice and the first snapshot publication.
#include "Localization/L10nKeys.h"
#include "Localization/LanguagePackCatalog.h"
#include "Localization/LocalizationStore.h"

#include "support/BenchSupport.h"
#include "support/SyntheticLanguagePacks.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

namespace {

QTemporaryDir &syntheticRoot()
{
    static QTemporaryDir dir;
    static const bool written = [] {
        for (const QString &language : LanguagePackCatalog::builtInIDs()) {
            const std::string id = language.toStdString();
            SyntheticLanguagePacks::write(dir.filePath(QStringLiteral("resources/LanguagePacks/%1.json").arg(language)),
                                          id, SyntheticLanguagePacks::strings(id + ": a typical interface text for "),
                                          nullptr, 2);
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
    // Missing built-in packs are logged on every load; keep the figures readable.
    return BenchSupport::runInCoreApplication(argc, argv, "com.kadrel.app.localization=false");
}
