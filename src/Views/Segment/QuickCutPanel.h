#pragma once

#include "Models/Segment/QuickCutLayout.h"
#include "Views/Segment/QuickCutEnvironment.h"

#include <QList>
#include <QWidget>

class MotionAnimator;
class QuickCutRow;
class QVBoxLayout;

// The small panel over the bottom of the player that edits the segment under
// the playhead and its neighbours: up to three QuickCutRows (previous,
// current, next) that follow the playhead. It sizes itself from the width of
// the area it sits in (its parent): rows of fixed columns while they fit,
// else compact rows in a narrower panel. It shows nothing while no segment
// is under the playhead.
//
// The panel never takes the keyboard focus (see QuickCutRow). Its background
// stays faint over the picture until the pointer is over it.
class QuickCutPanel : public QWidget
{
    Q_OBJECT

public:
    explicit QuickCutPanel(const QuickCutEnvironment &environment, QWidget *parent = nullptr);

    const QList<QuickCutLayout::VisibleSegment> &visibleSegments() const { return m_visible; }
    QuickCutLayout::Metrics metrics() const { return m_metrics; }
    // The rows on screen, in order (previous, current, next).
    QList<QuickCutRow *> rows() const;
    bool isHovering() const { return m_hovering; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The cut points or the segments changed: everything is read again.
    void reloadSegments();
    // The playhead moved: only a new active segment changes the rows.
    void followPlayhead();
    void rebuild();
    void updateMetrics();
    void watchParent();
    double availableWidth() const;

    QuickCutEnvironment m_env;
    QList<CutSegment> m_segments;
    int m_activeIndex = -1;
    QList<QuickCutLayout::VisibleSegment> m_visible;
    QuickCutLayout::Metrics m_metrics;
    QList<QuickCutRow *> m_slots;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_watchedParent = nullptr;
    MotionAnimator *m_hover = nullptr;
    bool m_hovering = false;
};
