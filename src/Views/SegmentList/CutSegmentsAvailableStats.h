#pragma once

#include <QPointer>
#include <QWidget>

class CutPointStore;
class HoverTooltipState;
class MotionAnimator;
class QLabel;
class SaveDelayTimer;
class SegmentStatsTooltip;
class SegmentUtilizationBar;
class UserPresetStore;
struct SegmentStatusStatistic;

// How much of the open video the kept segments cover: the kept time, a thin
// bar and the percentage. Resting the pointer on the line opens a tooltip
// with the full summary and the segments counted by status and export
// target; the pointer may move onto the tooltip without it closing. The
// tooltip's text is made only while it is shown.
class CutSegmentsAvailableStats : public QWidget
{
    Q_OBJECT

public:
    // `timer` drives the show and hide delays (null: a real timer).
    CutSegmentsAvailableStats(CutPointStore *cuts, UserPresetStore *presets, QWidget *parent = nullptr,
                              std::unique_ptr<SaveDelayTimer> timer = {});
    ~CutSegmentsAvailableStats() override;

    // Re-reads the store (the line only; the tooltip too while it is shown).
    void refresh();

    QLabel *summaryLabel() const { return m_summary; }
    QLabel *percentLabel() const { return m_percent; }
    SegmentUtilizationBar *bar() const { return m_bar; }
    HoverTooltipState *tooltipState() const { return m_state; }
    // The tooltip while it is on screen (also while it fades out), or null.
    SegmentStatsTooltip *tooltip() const { return m_tooltip; }
    // How often the tooltip's text was made (it is made only when shown).
    int tooltipBuilds() const { return m_tooltipBuilds; }

    // The label of one statistics row: discarded, lost preset, the default,
    // a built-in or user preset's name, or the export type's name.
    static QString statusLabel(const SegmentStatusStatistic &row, const UserPresetStore *presets);
    // The full summary ("… kept, …%") and the percentage in the interface locale.
    static QString percentText(double rate);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onVisibleChanged(bool visible);
    void rebuildTooltip();
    void placeTooltip();
    QStringList tooltipLines() const;

    CutPointStore *m_cuts;
    QPointer<UserPresetStore> m_presets;
    QLabel *m_summary;
    SegmentUtilizationBar *m_bar;
    QLabel *m_percent;
    HoverTooltipState *m_state;
    MotionAnimator *m_fade;
    QPointer<SegmentStatsTooltip> m_tooltip;
    int m_tooltipBuilds = 0;
};

// The statistics tooltip's body: the full summary and a title in medium
// weight, then one line per status group in the secondary colour; padded
// 8 × 12 on a rounded card with a hairline border and the floating shadow.
class SegmentStatsTooltip : public QWidget
{
    Q_OBJECT

public:
    explicit SegmentStatsTooltip(QWidget *parent = nullptr);

    // The first `emphasised` lines are medium weight, the rest secondary.
    void setLines(const QStringList &lines, int emphasised);
    const QStringList &lines() const { return m_lines; }
    void setOpacity(double opacity);
    QSize sizeHint() const override;

Q_SIGNALS:
    void hoverChanged(bool hovering);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QStringList m_lines;
    int m_emphasised = 0;
    double m_opacity = 1;
};
