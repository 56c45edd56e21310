/*
 * Checks what the export progress window shows, computed by free functions from plain state
 * without opening a window. Status flags decide whether the window is presented and which card it
 * has; the progress state is turned into labelled cells, parameter text and a remaining time; the
 * receipt becomes percentages and bar widths. Expected labels are localization keys, and expected
 * durations go through the same formatter as the code. The cases concentrate on precedence,
 * left-out cells and the limits where an estimate would make no sense.
 */
#include "Models/Export/ExportTypeLabel.h"
#include "Models/Export/ProgressWindowContent.h"

#include "Foundation/TimeUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Progress.h"

#include <gtest/gtest.h>

namespace K = L10nKeys::Progress;
using ProgressWindowContent::Card;
using ProgressWindowContent::Cell;

TEST(ProgressWindowContent, PresenceAndCardFollowTheWorkflowFields)
{
    using S = ProgressWindowContent::Status;
    // The flags in each status stand, in order, for a run, hidden, an overwrite question, a
    // message, a receipt and an error, as the rows show. Presence and card are separate answers: a
    // hidden run still has the progress card but is not presented until a message arrives.
    struct Case {
        const char *name;
        S status;
        bool presented;
        Card card;
    };
    const QList<Case> cases = {
        {"idle", {}, false, Card::none},
        {"running", {true, false, false, false, false, false}, true, Card::progress},
        {"hidden run", {true, true, false, false, false, false}, false, Card::progress},
        {"hidden run with a result", {true, true, false, true, false, false}, true, Card::progress},
        {"overwrite beats a run", {true, false, true, false, false, false}, true, Card::overwrite},
        {"error before completion", {false, false, false, true, true, true}, true, Card::error},
        {"receipt alone", {false, false, false, false, true, false}, true, Card::completion},
        {"message alone", {false, false, false, true, false, false}, true, Card::completion},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProgressWindowContent::isPresented(c.status), c.presented);
        EXPECT_EQ(ProgressWindowContent::card(c.status), c.card);
    }
}

TEST(ProgressWindowContent, ExportCellsFollowTheRateControlMode)
{
    // Every rate value is filled in at once, so the mode alone decides which one becomes a cell.
    ExportProgressState base;
    base.exportType = QStringLiteral("custom");
    base.exportCrf = QStringLiteral("23");
    base.exportBitrate = QStringLiteral("8M");
    base.exportHardwareQuality = QStringLiteral("60");
    base.exportHardwareBitrate = QStringLiteral("12M");
    const Cell type{K::exportType, ExportTypeLabel::text(base.exportType, base.exportType)};
    struct Case {
        QString mode;
        QList<Cell> cells;
    };
    // Modes are matched by exact text. "CBR" in capitals is not recognised and gets the CRF cell,
    // like "crf" itself.
    const QList<Case> cases = {
        {"cbr", {type, {K::exportBitrate, "8M"}}},
        {"quality", {type, {K::exportQuality, "60"}}},
        {"bitrate", {type, {K::exportBitratePriority, "12M"}}},
        {"crf", {type, {K::exportCrf, "23"}}},
        {"CBR", {type, {K::exportCrf, "23"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode.toStdString());
        ExportProgressState s = base;
        s.exportRateControlMode = c.mode;
        EXPECT_EQ(ProgressWindowContent::exportCells(s), c.cells);
    }
    // A known mode with an empty value gives no rate cell at all; it does not fall back to the CRF
    // of 23 that is still set.
    ExportProgressState cbrWithout = base;
    cbrWithout.exportRateControlMode = QStringLiteral("cbr");
    cbrWithout.exportBitrate.clear();
    EXPECT_EQ(ProgressWindowContent::exportCells(cbrWithout), (QList<Cell>{type}));
}

TEST(ProgressWindowContent, ExportCellsInOrderAndNoneWithoutType)
{
    ExportProgressState s;
    // The type acts as a switch for the whole group: a format without a type shows nothing.
    s.exportFormat = QStringLiteral("MP4");
    EXPECT_TRUE(ProgressWindowContent::exportCells(s).isEmpty());
    s.exportType = QStringLiteral("master");
    s.exportSize = QStringLiteral("1920x1080");
    s.exportFps = QStringLiteral("30");
    // This flag is what adds the encoder cell; the state in the test above leaves it off and gets
    // none.
    s.exportIsHardware = true;
    s.exportPreset = QStringLiteral("fast");
    QList<L10nKey> labels;
    // Only labels are compared, so this checks order and presence. No rate value is set, hence no
    // rate cell between encoder and preset.
    for (const auto &cell : ProgressWindowContent::exportCells(s))
        labels.append(cell.label);
    EXPECT_EQ(labels, (QList<L10nKey>{K::exportType, K::exportFormat, K::exportSize, K::exportFps, K::exportEncoder,
                                      K::exportPreset}));
    s.exportParams = {QStringLiteral("-c:v"), QStringLiteral("libx264")};
    EXPECT_EQ(ProgressWindowContent::exportParamsText(s), QStringLiteral("-c:v libx264"));
    EXPECT_TRUE(ProgressWindowContent::configParamsText(s).isEmpty());
}

TEST(ProgressWindowContent, FfmpegCellsAndRemainingTime)
{
    ExportProgressState s;
    EXPECT_TRUE(ProgressWindowContent::ffmpegCells(s).isEmpty());
    s.elapsed = QStringLiteral("0:01:00");
    // A quarter done in 60 s means 240 s in total, so 180 s or 3m are left.
    s.overallPercent = 25;
    EXPECT_EQ(ProgressWindowContent::ffmpegCells(s),
              (QList<Cell>{{K::ffmpegElapsed, "0:01:00"}, {K::ffmpegRemaining, TimeUtils::formatDuration(180)}}));
    EXPECT_EQ(ProgressWindowContent::remainingTime(s), QStringLiteral("3m"));
    // The frame rate cell goes in front of the elapsed time, with its unit added.
    s.fps = QStringLiteral("29.97");
    EXPECT_EQ(ProgressWindowContent::ffmpegCells(s).at(0), (Cell{K::ffmpegFps, "29.97 fps"}));

    struct Case {
        double percent;
        QString elapsed;
    };
    // No estimate without a usable pace: nothing done yet, already finished, no elapsed text, text
    // that is no time, or zero time passed.
    const QList<Case> none = {{0, "0:01:00"}, {100, "0:01:00"}, {50, ""}, {50, "soon"}, {50, "0:00:00"}};
    for (const auto &c : none) {
        ExportProgressState t;
        t.overallPercent = c.percent;
        t.elapsed = c.elapsed;
        SCOPED_TRACE(c.elapsed.toStdString());
        EXPECT_TRUE(ProgressWindowContent::remainingTime(t).isEmpty());
    }
}

TEST(ProgressWindowContent, RemainingTimeFollowsTheOutputRunningInARunOfUnequalOutputs)
{
    // Three quick copies of 1 s each, then a 54 s encode as the last of four.
    struct Case {
        const char *what;
        int current;
        double ownPercent;
        double ownElapsed;
        QString runElapsed;
        double expectedSeconds;
    };
    // An output's own pace gives elapsed * (100 - percent) / percent, so 2.7 * 95 / 5 = 51.3 and
    // 48.6 * 10 / 90 = 5.4. In the third row the run has done 1.5 outputs in 2 s, so the two
    // waiting ones add 2 * 2 / 1.5 to the 1 s left, about 3.67 s. The last row has 75 % done in 3
    // s, so 1 s is left.
    const QList<Case> cases = {
        // The encode 5 % in after 2.7 s: 51.3 s of it are left, not the second the
        // run's percent (76 % after 6 s) would promise.
        {"last output, at its own pace", 4, 5, 2.7, "0:00:06", 51.3},
        {"last output, nearly done", 4, 90, 48.6, "0:00:52", 5.4},
        // The second of four at half after 1 s, the run 1.5 s in: its own 1 s, then
        // two outputs at 1.5 s / 1.5 outputs each.
        {"outputs after the one running", 2, 50, 1, "0:00:02", 1 + 2 * 2 / 1.5},
        // No pace of its own yet: the run's average pace.
        {"output just started", 4, 0, 0, "0:00:03", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ExportProgressState s;
        s.totalSegments = 4;
        s.currentSegment = c.current;
        s.segmentPercent = c.ownPercent;
        // Each of the four outputs is worth 25 points whatever its length: the fourth at 5 % gives
        // 75 + 1.25 = 76.25. This equal weighting is why the run's percent misleads when outputs
        // differ in length.
        s.overallPercent = (c.current - 1) * 25 + c.ownPercent / 4;
        s.outputElapsedSeconds = c.ownElapsed;
        s.elapsed = c.runElapsed;
        // Comparing formatted text keeps tiny floating-point differences out of the check.
        EXPECT_EQ(ProgressWindowContent::remainingTime(s), TimeUtils::formatDuration(c.expectedSeconds));
    }
}

TEST(ProgressWindowContent, ReceiptFigures)
{
    EXPECT_EQ(ProgressWindowContent::overallPercentText(42.46), QStringLiteral("42.5%"));
    // A negative share shows as 0%, and a small positive one as <1%, so that a real saving is not
    // rounded away to nothing.
    const QList<std::pair<double, QString>> saved = {
        {-1, "0%"}, {0, "0%"}, {0.004, "<1%"}, {0.126, "13%"}, {0.3, "30%"}};
    for (const auto &[ratio, text] : saved)
        EXPECT_EQ(ProgressWindowContent::savedPercentText(ratio), text) << ratio;
    // Items fade down the list but stop at 0.38, so later ones stay readable.
    const QList<double> opacities = {1.0, 0.72, 0.52, 0.38, 0.38};
    for (int i = 0; i < opacities.size(); ++i)
        EXPECT_DOUBLE_EQ(ProgressWindowContent::itemOpacity(i), opacities[i]);

    ExportReceipt receipt;
    receipt.sourceSize = 1000;
    receipt.outputSize = 500;
    receipt.items = {{0, "a", "", "MP4", 300, std::nullopt}, {1, "b", "", "MP4", 200, std::nullopt}};
    // Two outputs and the saved share: a gap of 2 points after each output.
    auto bar = ProgressWindowContent::receiptBar(receipt, 104);
    ASSERT_TRUE(bar.savedWidth);
    EXPECT_EQ(bar.itemWidths, (QList<double>{30, 20}));
    EXPECT_DOUBLE_EQ(*bar.savedWidth, 50);

    // The outputs now exceed the source, so there is no saved part and only one gap between the
    // two items. The remaining 100 points are shared over the 2000 output bytes, not the source:
    // 1500 gives 75 and 500 gives 25.
    receipt.outputSize = 2000;
    receipt.items[0].sizeBytes = 1500;
    receipt.items[1].sizeBytes = 500;
    bar = ProgressWindowContent::receiptBar(receipt, 102);
    EXPECT_FALSE(bar.savedWidth);
    EXPECT_EQ(bar.itemWidths, (QList<double>{75, 25}));
    EXPECT_EQ(receipt.savedBytes(), 0);
    EXPECT_EQ(ProgressWindowContent::savedPercentText(receipt.savedRatio()), QStringLiteral("0%"));
}
