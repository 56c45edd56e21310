/*
 * Lays out a progress card once and then refreshes it from state snapshots. The constructor
 * creates all the fixed widgets, and setProgress writes texts, bar value and visibility into them.
 * The two grids are the exception: fillGrid rebuilds their cells when the labels change and
 * otherwise only replaces values. Clicks on the two buttons leave as signals, so the card itself
 * neither hides nor cancels anything.
 */
#include "Views/Export/ExportProgressCard.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/DividerLine.h"
#include "DesignSystem/Components/ElidedLabel.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Progress.h"
#include "Views/Export/ExportSheetText.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace K = L10nKeys::Progress;

namespace {

QLabel *secondary(const QFont &font, QWidget *parent, bool wraps = false)
{
    auto *label = ExportSheetText::label(font, parent, wraps);
    ExportSheetText::setColor(label, Palette::textSecondary());
    return label;
}

// A heading and, below it, the full value that wraps and can be selected.
QWidget *fullRow(QLabel *&title, QLabel *&value, QWidget *parent)
{
    // Title and value come back through the reference parameters, so the caller can fill them
    // later, while the returned block lets it show or hide both together.
    auto *block = new QWidget(parent);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    title = secondary(Typography::caption(), block);
    value = ExportSheetText::label(Typography::monospaced(Typography::caption()), block, true);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    column->addWidget(title);
    column->addWidget(value);
    return block;
}

} // namespace

ExportProgressCard::ExportProgressCard(QWidget *parent) : ProgressCardFrame(parent)
{
    auto *header = new QHBoxLayout();
    header->setSpacing(8);
    m_title = ExportSheetText::label(Typography::title(), this);
    m_hide = new AppButton(QString(), AppButtonStyle::quiet().withSize(ButtonSize::sm), this);
    m_cancel = new AppButton(QString(), AppButtonStyle::dangerOutline().withSize(ButtonSize::sm), this);
    header->addWidget(m_title, 1);
    header->addWidget(m_hide);
    header->addWidget(m_cancel);
    column()->addLayout(header);

    m_bar = new QProgressBar(this);
    // The bar counts in tenths of a percent, which moves it more smoothly than 100 whole steps;
    // setProgress scales by 10 to match.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    column()->addWidget(m_bar);

    auto *percents = new QHBoxLayout();
    m_percent = ExportSheetText::label(Typography::monospaced(Typography::body()), this);
    m_segmentPercent = secondary(Typography::caption(), this);
    percents->addWidget(m_percent);
    percents->addStretch(1);
    percents->addWidget(m_segmentPercent);
    column()->addLayout(percents);

    // Builds the heading and an empty grid for one section and stores both in `out`. The returned
    // layout lets the caller append more rows below the grid, as the export section does with its
    // two parameter blocks.
    const auto section = [this](Section &out, const L10nKey &heading) {
        out.widget = new QWidget(this);
        auto *stack = new QVBoxLayout(out.widget);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(6);
        auto *title = secondary(Typography::caption(), out.widget);
        title->setText(L10n::text(heading));
        stack->addWidget(title);
        out.grid = new QGridLayout();
        out.grid->setHorizontalSpacing(8);
        out.grid->setVerticalSpacing(4);
        out.grid->setColumnStretch(0, 1);
        out.grid->setColumnStretch(1, 1);
        stack->addLayout(out.grid);
        return stack;
    };
    m_exportDivider = new DividerLine(this);
    column()->addWidget(m_exportDivider);
    auto *exportStack = section(m_export, K::exportDetails);
    // Set before the fullRow calls below, which use it as the parent of their blocks.
    m_exportSection = m_export.widget;
    m_paramsBlock = fullRow(m_paramsTitle, m_params, m_exportSection);
    m_paramsTitle->setText(L10n::text(K::exportParams));
    m_extraBlock = fullRow(m_extraTitle, m_extraParams, m_exportSection);
    m_extraTitle->setText(L10n::text(K::exportExtraParams));
    exportStack->addWidget(m_paramsBlock);
    exportStack->addWidget(m_extraBlock);
    column()->addWidget(m_exportSection);

    m_ffmpegDivider = new DividerLine(this);
    column()->addWidget(m_ffmpegDivider);
    section(m_ffmpeg, K::ffmpegTitle);
    m_ffmpegSection = m_ffmpeg.widget;
    column()->addWidget(m_ffmpegSection);

    connect(m_hide, &QAbstractButton::clicked, this, &ExportProgressCard::hideRequested);
    connect(m_cancel, &QAbstractButton::clicked, this, &ExportProgressCard::cancelRequested);
    // Must come last, since setProgress touches nearly every widget made above. It gives the
    // buttons their captions and settles which sections are visible before the first real event.
    setProgress({}, false);
}

// Shows one snapshot in full. Nothing is carried over from the previous call except the cell lists
// that fillGrid compares against, so a switch between export and proxy generation needs no reset.
void ExportProgressCard::setProgress(const ExportProgressState &state, bool isGeneratingProxy)
{
    ExportSheetText::setText(m_title, isGeneratingProxy ? L10n::text(K::proxyGenerating)
                                                        : L10n::text(K::segmentTitle,
                                                                     {state.currentSegment, state.totalSegments}));
    m_hide->setVisible(isGeneratingProxy);
    m_hide->setText(L10n::text(K::hide));
    m_cancel->setText(L10n::text(isGeneratingProxy ? K::cancelProxy : K::cancelExport));

    // Clamped before scaling, because QProgressBar ignores values outside its range and would keep
    // its old position. For example 45.67 becomes 457, and 130 becomes 1000.
    m_bar->setValue(qRound(qBound(0.0, state.overallPercent, 100.0) * 10));
    ExportSheetText::setText(m_percent, ProgressWindowContent::overallPercentText(state.overallPercent));
    ExportSheetText::setText(m_segmentPercent,
                             L10n::text(K::segmentProgress, {QString::asprintf("%.1f", state.segmentPercent)}));

    const auto exportCells = ProgressWindowContent::exportCells(state);
    // The export type alone decides whether this section is visible. Its grid and texts are still
    // updated while it is hidden, so they are current when it appears.
    const bool hasExportInfo = !state.exportType.isEmpty();
    m_exportDivider->setVisible(hasExportInfo);
    m_exportSection->setVisible(hasExportInfo);
    fillGrid(m_export, exportCells, m_exportCells);
    const QString params = ProgressWindowContent::exportParamsText(state);
    const QString extra = ProgressWindowContent::configParamsText(state);
    m_paramsBlock->setVisible(!params.isEmpty());
    ExportSheetText::setText(m_params, params);
    m_extraBlock->setVisible(!extra.isEmpty());
    ExportSheetText::setText(m_extraParams, extra);

    const auto ffmpegCells = ProgressWindowContent::ffmpegCells(state);
    // Here the cell list itself decides: without cells both the divider and the section go, and
    // fillGrid below removes the cells left from earlier.
    m_ffmpegDivider->setVisible(!ffmpegCells.isEmpty());
    m_ffmpegSection->setVisible(!ffmpegCells.isEmpty());
    fillGrid(m_ffmpeg, ffmpegCells, m_ffmpegCells);
}

// Brings one grid in line with `cells`. `shown` must be the list last passed for this same
// section, because its entries match section.values index by index; both are updated together on
// either path.
void ExportProgressCard::fillGrid(Section &section, const QList<ProgressWindowContent::Cell> &cells,
                                  QList<ProgressWindowContent::Cell> &shown)
{
    // The same labels as before: only the values change (the common case,
    // one progress event after another).
    bool sameLabels = cells.size() == shown.size();
    // The size check above comes first, so indexing `shown` stays in range; the loop stops at the
    // first label that differs.
    for (int i = 0; sameLabels && i < cells.size(); ++i)
        sameLabels = cells[i].label == shown[i].label;
    if (sameLabels) {
        for (int i = 0; i < cells.size(); ++i)
            section.values[i]->setFullText(cells[i].value);
        shown = cells;
        return;
    }
    // takeAt only detaches the layout item, so the widget and the item are deleted separately, the
    // widget first because it is reached through the item. Deleting a cell also deletes the label
    // and value that are its children.
    while (QLayoutItem *item = section.grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // These pointers refer to the value labels just deleted and must be dropped before new ones
    // are appended.
    section.values.clear();
    // One label column per section: 56 points, or wider where a language's
    // label would be cut.
    const QFontMetrics metrics(Typography::caption());
    // The widest label sets the width for all cells, so the values line up. Labels measuring 40
    // and 70 give 72 with the 2 points of slack; if the widest were 40, the width would stay 56.
    int labelWidth = 56;
    for (const auto &cell : cells)
        labelWidth = qMax(labelWidth, metrics.horizontalAdvance(L10n::text(cell.label)) + 2);
    for (int i = 0; i < cells.size(); ++i) {
        auto *cell = new QWidget(section.widget);
        auto *row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto *label = secondary(Typography::caption(), cell);
        label->setText(L10n::text(cells[i].label));
        label->setFixedWidth(labelWidth);
        // Eliding in the middle keeps both the start and the end of a long value readable.
        auto *value = new ElidedLabel(Qt::ElideMiddle, cell);
        value->setFont(Typography::monospaced(Typography::caption()));
        value->setFullText(cells[i].value);
        row->addWidget(label);
        row->addWidget(value, 1);
        // Cells fill the two columns row by row: index 3 lands in row 1, column 1, and with five
        // cells the last stands alone in row 2, column 0.
        section.grid->addWidget(cell, i / 2, i % 2);
        section.values.append(value);
    }
    shown = cells;
}
