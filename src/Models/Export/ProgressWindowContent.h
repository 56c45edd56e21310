#pragma once

#include "Localization/L10nKeys/L10nKey.h"
#include "Models/Export/ExportProgressState.h"
#include "Models/Export/ExportReceipt.h"

#include <QList>
#include <QString>

#include <optional>

// What the export progress panel shows, decided from the export workflow's
// state alone: whether the panel is up, which card it holds, the detail cells
// of a running export, and the figures of the receipt.
namespace ProgressWindowContent {

// The workflow fields that decide the panel.
struct Status {
    bool isExporting = false;
    bool isProgressWindowHidden = false;
    bool hasOverwriteCandidate = false;
    bool hasCompletionMessage = false;
    bool hasCompletionReceipt = false;
    bool hasErrorMessage = false;
};

enum class Card { none, progress, overwrite, completion, error };

// A hidden run keeps the panel away only while no result is waiting.
bool isPresented(const Status &status);
// The first that applies: overwrite, progress, error, completion.
Card card(const Status &status);

struct Cell {
    L10nKey label;
    QString value;

    friend bool operator==(const Cell &, const Cell &) = default;
};

// Export parameters in effect; empty when the run names no export type.
QList<Cell> exportCells(const ExportProgressState &state);
// ffmpeg's figures and the time still needed; absent figures take no cell.
QList<Cell> ffmpegCells(const ExportProgressState &state);
// The generated and the user's extra arguments, each joined with spaces.
QString exportParamsText(const ExportProgressState &state);
QString configParamsText(const ExportProgressState &state);

// The rest of the run: the output running at its own pace so far, each output
// after it at the run's average pace per output (the run's average pace alone
// before the output running has shown one); empty unless the overall
// percentage lies strictly between 0 and 100 and the elapsed time parses to
// more than 0 seconds.
QString remainingTime(const ExportProgressState &state);

// "42.5%".
QString overallPercentText(double percent);

// "0%", "<1%" below half a percent, else the whole percentage.
QString savedPercentText(double ratio);
// Opacity of the accent for the output at `index`: 1, 0.72, 0.52, then 0.38.
double itemOpacity(int index);

// The widths of the receipt bar's pieces across `width` points: one per
// output in order, then the saved share (none when nothing was saved);
// 2 points separate the pieces.
struct ReceiptBar {
    QList<double> itemWidths;
    std::optional<double> savedWidth;
};
ReceiptBar receiptBar(const ExportReceipt &receipt, double width);

// The receipt's outputs scroll in a fixed-height area from this many on.
constexpr int kScrollingItemCount = 7;

} // namespace ProgressWindowContent
