// The export views. One progress event on the progress card (target < 1 ms):
// the card updates its title, bar, percentages and both detail grids in
// place; the same in the panel around it, and, to compare, with the card's
// shadow as a graphics effect. The destination tree of 1,000 outputs spread over group and spec
// folders, built and shown in the preview view (the planning itself is the
// export workflow's and is measured there). Run under QT_QPA_PLATFORM=offscreen.
#include "DesignSystem/Shadow.h"
#include "Planning/ExportPreviewTree.h"
#include "Views/Export/ExportDestinationPreviewView.h"
#include "Views/Export/ExportProgressCard.h"
#include "Views/Export/ProgressWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

ExportProgressState runningState(int tick)
{
    ExportProgressState s;
    s.currentSegment = 2;
    s.totalSegments = 3;
    s.overallPercent = 40 + (tick % 100) * 0.1;
    s.segmentPercent = (tick % 100);
    s.frame = QString::number(1200 + tick);
    s.fps = QStringLiteral("59.94");
    s.bitrate = QStringLiteral("8123.4kbits/s");
    s.totalSize = QString::number(10'000'000 + tick * 1000);
    s.outTime = QStringLiteral("00:00:40.040000");
    s.speed = QStringLiteral("2.01x");
    s.elapsed = QStringLiteral("0:00:%1").arg(10 + tick % 50, 2, 10, QLatin1Char('0'));
    s.exportType = QStringLiteral("custom");
    s.exportFormat = QStringLiteral("MP4");
    s.exportSize = QStringLiteral("1920x1080");
    s.exportFps = QStringLiteral("30");
    s.exportRateControlMode = QStringLiteral("crf");
    s.exportCrf = QStringLiteral("23");
    s.exportPreset = QStringLiteral("medium");
    s.exportParams = {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-crf"), QStringLiteral("23")};
    return s;
}

void BM_ProgressEventToCard(benchmark::State &state)
{
    ExportProgressCard card;
    card.resize(520, 400);
    card.show();
    int tick = 0;
    card.setProgress(runningState(tick), false);
    for (auto _ : state) {
        card.setProgress(runningState(++tick), false);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ProgressEventToCard)->Unit(benchmark::kMicrosecond);

// The panel as the main window shows it: the card in its column, its shadow
// painted by the panel. With `effect` the card carries the shadow as a
// graphics effect instead, as it once did: every changed figure then renders
// and blurs the whole card again (the figure to compare with).
void progressEventsToPanel(benchmark::State &state, bool effect)
{
    QWidget backdrop;
    backdrop.resize(900, 700);
    auto *panel = new ProgressWindow({}, nullptr, &backdrop);
    ProgressWindowSnapshot snapshot;
    snapshot.isExporting = true;
    int tick = 0;
    snapshot.progress = runningState(tick);
    panel->setSnapshot(snapshot);
    panel->setGeometry(170, 100, 560, 500);
    backdrop.show();
    if (effect)
        Shadow::floatingShadow(panel->progressCard());
    QApplication::processEvents();
    for (auto _ : state) {
        snapshot.progress = runningState(++tick);
        panel->setSnapshot(snapshot);
        QApplication::processEvents();
    }
}

void BM_ProgressEventToPanel(benchmark::State &state) { progressEventsToPanel(state, false); }
BENCHMARK(BM_ProgressEventToPanel)->Unit(benchmark::kMicrosecond);

void BM_ProgressEventToPanelWithShadowEffect(benchmark::State &state) { progressEventsToPanel(state, true); }
BENCHMARK(BM_ProgressEventToPanelWithShadowEffect)->Unit(benchmark::kMicrosecond);

ExportRequest thousandItems(ExportDestinationPlan &plan)
{
    ExportRequest request;
    plan.rootDirectory = QStringLiteral("/videos/clip");
    const QStringList groups = {"A", "B", "C", "D"};
    const QStringList specs = {"Master", "1080p", "720p"};
    for (int i = 0; i < 1000; ++i) {
        ExportRequestItem item;
        item.segmentId = i;
        request.items.append(item);
        plan.directories.insert(i, plan.rootDirectory + QLatin1Char('/') + groups[i % 4] + QLatin1Char('/')
                                       + specs[i % 3]);
    }
    return request;
}

void BM_PreviewTreeOfThousand(benchmark::State &state)
{
    ExportDestinationPlan plan;
    const ExportRequest request = thousandItems(plan);
    for (auto _ : state)
        benchmark::DoNotOptimize(ExportPreviewTree(plan, request.items));
}
BENCHMARK(BM_PreviewTreeOfThousand)->Unit(benchmark::kMicrosecond);

void BM_PreviewViewOfThousand(benchmark::State &state)
{
    ExportDestinationPreview preview;
    const ExportRequest request = thousandItems(preview.plan);
    ExportDestinationPreviewView view;
    view.resize(300, 400);
    view.show();
    for (auto _ : state) {
        view.setContent(request, preview, false);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_PreviewViewOfThousand)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
