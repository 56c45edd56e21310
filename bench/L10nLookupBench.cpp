// Text lookups on the interface thread through a three-pack fallback chain:
// a user pack "fr" (a third of the keys) based on "en" (half of them), then the
// reference pack "zh-Hans" (every key).
#include "Localization/L10nKeys.h"
#include "Localization/LanguagePackCatalog.h"
#include "Localization/LocalizationStore.h"

#include "support/BenchSupport.h"
#include "support/SyntheticLanguagePacks.h"

#include <benchmark/benchmark.h>

#include <QSettings>
#include <QTemporaryDir>

#include <vector>

namespace {

void writePack(const QString &path, const std::string &id, int every, const char *baseLanguage)
{
    SyntheticLanguagePacks::write(path, id, SyntheticLanguagePacks::strings(id + " text of ", every), baseLanguage);
}

void BM_TenThousandLookups(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("resources"));
    const QString user = dir.filePath(QStringLiteral("user"));
    writePack(root + QStringLiteral("/LanguagePacks/zh-Hans.json"), "zh-Hans", 1, nullptr);
    writePack(root + QStringLiteral("/LanguagePacks/en.json"), "en", 2, nullptr);
    writePack(user + QStringLiteral("/fr.json"), "fr", 3, "en");
    // Argument 0: "fr" chosen by the user; 1: "fr" reached by following the
    // system's preferred languages, which are matched again on every lookup.
    const bool followSystem = state.range(0) == 1;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    settings.setValue(LocalizationStore::selectionSettingsKey(),
                      followSystem ? QStringLiteral("system") : QStringLiteral("fr"));
    LocalizationStore store(LanguagePackCatalog::load(root, user), &settings,
                            [] { return QStringList{QStringLiteral("de-DE"), QStringLiteral("fr-FR")}; });
    if (store.fallbackChain().size() != 3) {
        state.SkipWithError("the fallback chain is not fr, en, zh-Hans");
        return;
    }

    std::vector<L10nKey> keys;
    for (const auto &entry : L10nKeys::all())
        keys.emplace_back(QString::fromLatin1(entry.rawKey));

    for (auto _ : state) {
        qsizetype total = 0;
        for (int i = 0; i < 10000; ++i)
            total += store.text(keys[size_t(i) % keys.size()]).size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TenThousandLookups)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Missing built-in packs are logged on every load; keep the figures readable.
    return BenchSupport::runInCoreApplication(argc, argv, "com.kadrel.app.localization=false");
}
