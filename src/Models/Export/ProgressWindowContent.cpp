/*
 * Derives what the export panel shows from plain state records and keeps no state between calls.
 * isPresented decides whether the panel is up and card picks what it holds. For a running export,
 * exportCells and ffmpegCells turn the progress snapshot into labelled cells, and the latter gets
 * its last cell from remainingTime. For the receipt, receiptBar, savedPercentText and itemOpacity
 * supply widths, saving and shading.
 */
#include "Models/Export/ProgressWindowContent.h"

#include "Foundation/TimeUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Progress.h"
#include "Models/Export/ExportTypeLabel.h"

#include <QtMath>

namespace ProgressWindowContent {

namespace K = L10nKeys::Progress;

bool isPresented(const Status &s)
{
    return (s.isExporting && !s.isProgressWindowHidden) || s.hasOverwriteCandidate || s.hasCompletionReceipt
        || s.hasCompletionMessage || s.hasErrorMessage;
}

Card card(const Status &s)
{
    // Tested before isExporting, so a pending question is shown even while a run is still marked
    // as going.
    if (s.hasOverwriteCandidate)
        return Card::overwrite;
    if (s.isExporting)
        return Card::progress;
    if (s.hasErrorMessage)
        return Card::error;
    if (s.hasCompletionMessage || s.hasCompletionReceipt)
        return Card::completion;
    return Card::none;
}

QList<Cell> exportCells(const ExportProgressState &s)
{
    QList<Cell> cells;
    if (s.exportType.isEmpty())
        return cells;
    // The type is passed as its own fallback, so an unrecognised one shows its raw text.
    cells.append({K::exportType, ExportTypeLabel::text(s.exportType, s.exportType)});
    if (!s.exportFormat.isEmpty())
        cells.append({K::exportFormat, s.exportFormat});
    if (!s.exportSize.isEmpty())
        cells.append({K::exportSize, s.exportSize});
    if (!s.exportFps.isEmpty())
        cells.append({K::exportFps, s.exportFps});
    if (s.exportIsHardware)
        cells.append({K::exportEncoder, L10n::text(K::exportEncoderHardware)});
    // The mode is compared exactly: any other spelling shows the CRF.
    const QString &mode = s.exportRateControlMode;
    if (mode == QLatin1String("cbr")) {
        // A known mode without its figure adds no rate cell; it does not fall through to the CRF.
        if (!s.exportBitrate.isEmpty())
            cells.append({K::exportBitrate, s.exportBitrate});
    } else if (mode == QLatin1String("quality")) {
        if (!s.exportHardwareQuality.isEmpty())
            cells.append({K::exportQuality, s.exportHardwareQuality});
    } else if (mode == QLatin1String("bitrate")) {
        if (!s.exportHardwareBitrate.isEmpty())
            cells.append({K::exportBitratePriority, s.exportHardwareBitrate});
    } else if (!s.exportCrf.isEmpty()) {
        cells.append({K::exportCrf, s.exportCrf});
    }
    if (!s.exportPreset.isEmpty())
        cells.append({K::exportPreset, s.exportPreset});
    return cells;
}

QList<Cell> ffmpegCells(const ExportProgressState &s)
{
    QList<Cell> cells;
    const auto add = [&cells](const L10nKey &key, const QString &value) {
        if (!value.isEmpty())
            cells.append({key, value});
    };
    add(K::ffmpegFrame, s.frame);
    // The unit is joined only to a non-empty figure, otherwise add would see " fps" and keep the
    // cell.
    add(K::ffmpegFps, s.fps.isEmpty() ? QString() : s.fps + QStringLiteral(" fps"));
    add(K::ffmpegBitrate, s.bitrate);
    add(K::ffmpegSize, s.totalSize);
    add(K::ffmpegTime, s.outTime);
    add(K::ffmpegSpeed, s.speed);
    add(K::ffmpegElapsed, s.elapsed);
    add(K::ffmpegRemaining, remainingTime(s));
    return cells;
}

QString exportParamsText(const ExportProgressState &s)
{
    return s.exportParams.join(QLatin1Char(' '));
}

QString configParamsText(const ExportProgressState &s)
{
    return s.configParams.join(QLatin1Char(' '));
}

QString remainingTime(const ExportProgressState &s)
{
    const double p = s.overallPercent;
    // The negated range test also rejects NaN, and it keeps p from being zero in the division
    // below.
    if (!(p > 0 && p < 100) || s.elapsed.isEmpty())
        return {};
    const auto elapsed = TimeUtils::parseTime(s.elapsed);
    if (!elapsed || !(*elapsed > 0))
        return {};
    // Every output weighs the same in the run's percent, whatever it costs: a
    // run of three quick copies and a long encode is three quarters done after
    // the copies, and the run's average pace would promise the encode in a
    // second. Once the output running has shown its own pace, its rest is
    // worked out at that pace, and each output after it at the run's average
    // pace per output so far.
    const double own = s.segmentPercent;
    const int outputsDone = s.currentSegment - 1;
    const int outputsAfter = s.totalSegments - s.currentSegment;
    // A fresh record has currentSegment 0, which makes outputsDone -1 and leads to the run-wide
    // estimate below.
    if (own > 0 && own < 100 && s.outputElapsedSeconds > 0 && outputsDone >= 0 && outputsAfter >= 0) {
        // Example: output 2 of 4 is at 50% after 20 s, 30 s into the run. Its rest is 50 * 20 / 50
        // = 20 s, the average is 30 / 1.5 = 20 s per output, and two more follow, so 60 s remain.
        const double ownRest = (100 - own) * s.outputElapsedSeconds / own;
        const double perOutput = *elapsed / (outputsDone + own / 100);
        return TimeUtils::formatDuration(ownRest + outputsAfter * perOutput);
    }
    return TimeUtils::formatDuration((100 - p) * *elapsed / p);
}

QString overallPercentText(double percent)
{
    return L10n::percent(percent, 1);
}

QString savedPercentText(double ratio)
{
    if (!(ratio > 0))
        return QStringLiteral("0%");
    // Without this step a real saving of 0.004 would print as 0%.
    if (ratio < 0.005)
        return QStringLiteral("<1%");
    return QString::asprintf("%.0f%%", ratio * 100);
}

double itemOpacity(int index)
{
    static constexpr double opacities[] = {1.0, 0.72, 0.52, 0.38};
    // Clamping keeps the lookup inside the table: a negative index gives 1.0, and 3 or more gives
    // 0.38.
    return opacities[qBound(0, index, 3)];
}

ReceiptBar receiptBar(const ExportReceipt &receipt, double width)
{
    ReceiptBar bar;
    // The larger size is the scale, so outputs bigger than the source still fit the bar; the
    // minimum of 1 prevents division by zero.
    const double total = double(qMax<qint64>(qMax(receipt.sourceSize, receipt.outputSize), 1));
    const bool hasSaved = receipt.sourceSize - receipt.outputSize > 0;
    const int n = int(receipt.items.size());
    // The saved share is one more piece and so needs one more gap. With width 104, source 1000 and
    // items of 300 and 200, two gaps leave 100 points: 30, 20 and 50 saved.
    const int gaps = hasSaved ? n : qMax(n - 1, 0);
    const double available = qMax(width - 2.0 * gaps, 0.0);
    for (const auto &item : receipt.items)
        bar.itemWidths.append(available * double(item.sizeBytes) / total);
    if (hasSaved)
        bar.savedWidth = available * double(receipt.savedBytes()) / total;
    return bar;
}

} // namespace ProgressWindowContent
