// The recognition settings page opened on the on-device back end, whose model
// check reads the disk and so runs on a worker:
// - "OpenPage": what opening the page costs the interface thread (build, show,
//   first layout) while the check runs; the wait for its answer is not counted.
//   "longest_gap_ms": the longest a 1 ms heartbeat on the interface thread
//   went without beating from the opening to the answer on screen (painting
//   and layout of the new page, never the disk).
// - "OpenPageSlowDisk": the same with a check that takes 100 ms, as on a cold
//   or network disk: the opening costs no more.
// - "OpenPageSlowDiskCheckedOnInterfaceThread": that slow check made on the
//   interface thread, as the page once made it, to compare.
// - "CheckOnInterfaceThread": the check itself on the calling thread, with the
//   model folder really looked at (nothing remembered).
// Uses the installed model when there is one, else a made-up model folder.
// Run under QT_QPA_PLATFORM=offscreen.
#include "Services/Speech/AppleSpeechSupport.h"
#include "Stores/Config/ConfigStore.h"
#include "support/NullCredentialStore.h"
#include "Views/Settings/RecognitionSettingsView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>

#include <chrono>

namespace {

bool writeFile(const QString &path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(bytes, 'x')) == bytes;
}

// A configuration on the on-device back end with US English chosen, a model
// catalogue and defaults of its own.
struct Setup {
    QTemporaryDir folder;
    std::unique_ptr<ConfigStore> config;
    std::unique_ptr<QSettings> defaults;
    std::unique_ptr<AppleSpeechSupport> support;

    Setup()
    {
        ConfigStore::Options options;
        options.folder = folder.path();
        options.credentials = std::make_shared<NullCredentialStore>();
        config = std::make_unique<ConfigStore>(std::move(options));
        RecognitionSettings settings = config->recognition();
        settings.backend = RecognitionBackend::appleSpeech;
        settings.languageIdentifier = QStringLiteral("en-US");
        config->setRecognition(settings);

        SpeechModelCatalog catalog;
        if (catalog.installedLocales().isEmpty()) {
            const QString model = folder.filePath(QStringLiteral("models/en-us"));
            writeFile(model + QStringLiteral("/en-us/mdef"), 5000);
            writeFile(model + QStringLiteral("/en-us.lm.bin"), 5000);
            writeFile(model + QStringLiteral("/cmudict-en-us.dict"), 5000);
            catalog = SpeechModelCatalog({folder.filePath(QStringLiteral("models"))});
        }
        defaults = std::make_unique<QSettings>(folder.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
        support = std::make_unique<AppleSpeechSupport>(catalog, defaults.get(), QStringList{QStringLiteral("en-US")});
    }

    RecognitionSettingsView::Sources sources() const
    {
        RecognitionSettingsView::Sources s;
        s.configStore = config.get();
        s.speechSupport = support.get();
        s.modelSize = [](QString) -> QCoro::Task<std::optional<qint64>> { co_return qint64(15000); };
        return s;
    }
};

// Turns the event loop until the page shows the answer, with a 1 ms heartbeat
// on the interface thread; the longest time between two beats, in ms.
double waitForAnswer(const RecognitionSettingsView &view)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QEventLoop loop;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (!view.isCheckingAvailability())
            loop.quit();
    });
    heartbeat.start();
    if (view.isCheckingAvailability())
        loop.exec();
    return double(longest) / 1e6;
}

void openPage(benchmark::State &state, const RecognitionSettingsView::Sources &sources)
{
    double longestGap = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto view = std::make_unique<RecognitionSettingsView>(sources);
        view->resize(720, 1000);
        view->show();
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        longestGap = std::max(longestGap, waitForAnswer(*view));
        view.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["longest_gap_ms"] = longestGap;
}

void BM_OpenPage(benchmark::State &state)
{
    Setup setup;
    openPage(state, setup.sources());
}
BENCHMARK(BM_OpenPage)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenPageSlowDisk(benchmark::State &state)
{
    Setup setup;
    RecognitionSettingsView::Sources sources = setup.sources();
    sources.checkAvailability = [](AppleSpeechSupport::AvailabilityQuery query) {
        return QtConcurrent::run([query = std::move(query)] {
            QThread::msleep(100);
            return query.run();
        });
    };
    openPage(state, sources);
}
BENCHMARK(BM_OpenPageSlowDisk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The slow check made on the interface thread, as the page once made it: the
// opening waits for the disk.
void BM_OpenPageSlowDiskCheckedOnInterfaceThread(benchmark::State &state)
{
    Setup setup;
    RecognitionSettingsView::Sources sources = setup.sources();
    sources.checkAvailability = [](AppleSpeechSupport::AvailabilityQuery query) {
        QThread::msleep(100);
        return QtFuture::makeReadyFuture(query.run());
    };
    openPage(state, sources);
}
BENCHMARK(BM_OpenPageSlowDiskCheckedOnInterfaceThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_CheckOnInterfaceThread(benchmark::State &state)
{
    Setup setup;
    for (auto _ : state) {
        // Nothing remembered: the check looks at the model folder.
        setup.defaults->remove(AppleSpeechSupport::readyLocalesKey);
        benchmark::DoNotOptimize(setup.support->availability(QStringLiteral("en-US")));
    }
}
BENCHMARK(BM_CheckOnInterfaceThread)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.kadrel.app.*=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
