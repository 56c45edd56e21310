/*
 * Declares a progress card driven by a single call, setProgress, which takes a state snapshot and
 * a flag for proxy generation. The user's wishes go back out as two signals that the owner must
 * act on. Each of the two grids pairs a Section, holding its widgets, with a list of the cells it
 * last displayed, and the pair must stay in step.
 */
#pragma once

#include "Models/Export/ExportProgressState.h"
#include "Models/Export/ProgressWindowContent.h"
#include "Views/Export/ProgressCardFrame.h"

class AppButton;
class DividerLine;
class ElidedLabel;
class QGridLayout;
class QLabel;
class QProgressBar;

// The card of a running export or proxy generation: title with Hide (proxy
// only) and Cancel, the overall bar and percentages, then the export
// parameters and ffmpeg's figures in two-column grids. Updated in place on
// every progress event.
class ExportProgressCard : public ProgressCardFrame
{
    Q_OBJECT

public:
    explicit ExportProgressCard(QWidget *parent = nullptr);

    void setProgress(const ExportProgressState &state, bool isGeneratingProxy);

    QLabel *titleLabel() const { return m_title; }
    AppButton *hideButton() const { return m_hide; }
    AppButton *cancelButton() const { return m_cancel; }
    QProgressBar *bar() const { return m_bar; }
    QLabel *percentLabel() const { return m_percent; }
    QLabel *segmentPercentLabel() const { return m_segmentPercent; }
    QWidget *exportSection() const { return m_exportSection; }
    QWidget *ffmpegSection() const { return m_ffmpegSection; }
    // The cells shown now, in grid order.
    const QList<ProgressWindowContent::Cell> &exportCells() const { return m_exportCells; }
    // The reference is to the live list, whose contents the next setProgress may replace.
    const QList<ProgressWindowContent::Cell> &ffmpegCells() const { return m_ffmpegCells; }
    QLabel *paramsLabel() const { return m_params; }
    QLabel *extraParamsLabel() const { return m_extraParams; }

Q_SIGNALS:
    void hideRequested();
    void cancelRequested();

private:
    // The widgets of one titled grid, owned through their Qt parents. `values` holds one label per
    // cell in grid order and is only valid until the grid is rebuilt.
    struct Section {
        QWidget *widget = nullptr;
        QGridLayout *grid = nullptr;
        QList<ElidedLabel *> values;
    };
    // Static, so it works only on the section and list it is given; always pass the two that
    // belong together.
    static void fillGrid(Section &section, const QList<ProgressWindowContent::Cell> &cells,
                         QList<ProgressWindowContent::Cell> &shown);

    QLabel *m_title = nullptr;
    AppButton *m_hide = nullptr;
    AppButton *m_cancel = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_percent = nullptr;
    QLabel *m_segmentPercent = nullptr;
    DividerLine *m_exportDivider = nullptr;
    // The same widget as m_export.widget, kept for the accessor and for toggling visibility.
    QWidget *m_exportSection = nullptr;
    Section m_export;
    QWidget *m_paramsBlock = nullptr;
    QLabel *m_paramsTitle = nullptr;
    QLabel *m_params = nullptr;
    QWidget *m_extraBlock = nullptr;
    QLabel *m_extraTitle = nullptr;
    QLabel *m_extraParams = nullptr;
    DividerLine *m_ffmpegDivider = nullptr;
    QWidget *m_ffmpegSection = nullptr;
    Section m_ffmpeg;
    // Besides serving the accessors, these lists are what the next update is compared with to
    // choose between changing values and rebuilding.
    QList<ProgressWindowContent::Cell> m_exportCells;
    QList<ProgressWindowContent::Cell> m_ffmpegCells;
};
