// What one recomputation of the options sheet's destination preview costs: a
// request of 1,000 outputs over four groups and three export specs, filed by
// group and by spec, from the call to the plan on the interface thread (the
// naming and planning run on a worker). No source probe: the audio extension
// is either not needed or remembered from the first preview of the video.
#include "Stores/Export/ExportStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>

namespace {

ExportRequest thousandOutputs()
{
    ExportRequest request;
    request.kind = ExportRequestKind::batch();
    const QStringList groups{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
    for (int i = 0; i < 1000; ++i) {
        ExportRequestItem item;
        item.segmentId = i;
        item.groupId = groups.at(i % groups.size());
        item.settings.type = ExportType::custom;
        item.settings.size = (i % 3 == 0) ? 720 : (i % 3 == 1 ? 1080 : 2160);
        item.spec = ExportSpecDescriptor{ExportSpecKey::oneOffCustom(item.settings.size), item.settings.size};
        item.displayName = QStringLiteral("segment-%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        request.items.append(item);
    }
    request.hasGroupedSegments = true;
    return request;
}

QCoro::Task<void> preview(ExportStore &store, ExportRequest request, ExportDestinationOptions options,
                          ExportDestinationPreview &out, bool &done)
{
    QCoro::Task<ExportDestinationPreview> making = store.makeDestinationPreview(request, options);
    out = co_await making;
    done = true;
}

void BM_DestinationPreviewThousandItems(benchmark::State &state)
{
    ExportStore store(nullptr);
    const ExportRequest request = thousandOutputs();
    ExportDestinationOptions options;
    options.baseDirectory = QStringLiteral("/home/user/Videos/exports");
    options.videoBaseName = QStringLiteral("holiday");
    options.organizeByGroup = true;
    options.organizeBySpec = true;
    qsizetype folders = 0;
    for (auto _ : state) {
        ExportDestinationPreview out;
        bool done = false;
        QCoro::Task<void> running = preview(store, request, options, out, done);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        folders = out.plan.previewRelativeDirectories.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["folders"] = double(folders);
    state.SetLabel("1,000 outputs, by group and spec; goal under 30 ms");
}
BENCHMARK(BM_DestinationPreviewThousandItems)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.kadrel.app.*=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
