// The export parameter sheet. One field change as the sheet reacts to it: the
// write with its coupled updates, the normalised settings, the summary line,
// the size estimate and the command preview (target < 1 ms). Opening the
// sheet for a probed source through to its first paint (target < 100 ms).
// The sheet's own refresh after a field change is measured as well.
// Run under QT_QPA_PLATFORM=offscreen.
#include "DesignSystem/Components/CollapsibleSectionTitle.h"
#include "Planning/ExportParamsDraft.h"
#include "Planning/ExportParamsTexts.h"
#include "Views/Export/ExportAdvancedCard.h"
#include "Views/Export/ExportChip.h"
#include "Views/Export/ExportParamsSheet.h"
#include "Views/Export/ExportPictureCard.h"
#include "Views/Export/ExportSegmented.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

namespace {

VideoInfo source()
{
    VideoInfo v;
    v.fileName = QStringLiteral("clip.mp4");
    v.filePath = QStringLiteral("/videos/clip.mp4");
    v.format = QStringLiteral("mp4");
    v.codecName = QStringLiteral("h264");
    v.pixFmt = QStringLiteral("yuv420p");
    v.width = 1920;
    v.height = 1080;
    v.frameRate = 29.97;
    v.duration = 600;
    v.bitDepth = 8;
    v.audioCodecName = QStringLiteral("aac");
    v.audioBitrateKbps = 128;
    return v;
}

void BM_FieldChangeToPreview(benchmark::State &state)
{
    ExportParamsDraft draft(source(), std::nullopt, 12.0, ExportParamsDraft::Mode::segmentCustom);
    draft.setExtraParamsText(QStringLiteral("-tune film\n-metadata title='My clip'"));
    draft.setControlMode(HardwareControlMode::bitrate);
    double mbps = 8;
    for (auto _ : state) {
        mbps = mbps >= 40 ? 8 : mbps + 0.5;
        draft.setBitrate(mbps);
        benchmark::DoNotOptimize(draft.normalizedSettings(QDateTime(), false));
        benchmark::DoNotOptimize(ExportParamsTexts(draft).summaryText());
        benchmark::DoNotOptimize(ExportParamsTexts(draft).estimateText());
        benchmark::DoNotOptimize(draft.commandPreview());
    }
}
BENCHMARK(BM_FieldChangeToPreview)->Unit(benchmark::kMicrosecond);

void BM_OpenSheetToFirstPaint(benchmark::State &state)
{
    QImage image(900, 760, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        ExportParamsSheet sheet({source(), std::nullopt, 12.0, ExportParamsSheet::Mode::segmentCustom}, {});
        sheet.show();
        QPainter painter(&image);
        sheet.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_OpenSheetToFirstPaint)->Unit(benchmark::kMillisecond);

// The same change made through the sheet: a size chip pressed, every card,
// the summary bar and the open command preview refreshed.
void BM_SheetFieldChangeRefresh(benchmark::State &state)
{
    ExportParamsSheet sheet({source(), std::nullopt, 12.0, ExportParamsSheet::Mode::segmentCustom}, {});
    sheet.show();
    sheet.advancedCard()->header()->click();
    sheet.pictureCard()->sizeMode()->chosen(1);
    const auto &chips = sheet.pictureCard()->sizeChips();
    qsizetype next = 0;
    for (auto _ : state) {
        chips.at(next)->click();
        next = (next + 1) % chips.size();
    }
}
BENCHMARK(BM_SheetFieldChangeRefresh)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
