#pragma once

#include "Models/Segment/SegmentMergePreview.h"
#include "Models/Segment/SegmentSeamInteraction.h"
#include "Views/SegmentList/SegmentListEnvironment.h"
#include "Views/Shared/CollapsibleCardContent.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppButton;
class CollapsibleSectionTitle;
class CutSegmentsAvailableStats;
class CutSegmentsCutPointBadge;
class CutSegmentsHeaderActions;
class QAction;
class QBoxLayout;
class QLabel;
class QListView;

class MotionAnimator;
class QStackedWidget;
class QVariantAnimation;
class QToolButton;
class SegmentListDelegate;
class SegmentRowOverlay;
class SegmentSeamOverlay;
class StatusView;

// The segment list panel: a header with the kept-time statistics, the
// cut-point count and the list-wide actions, then one row per segment with a
// seam between neighbours through which two segments are merged. Wide rows
// from 720 px on, compact two-line rows below. Rows are painted; only the
// row and the seam under the pointer (or being edited, or focused) carry real
// widgets, so thousands of segments cost no more than a screenful.
//
// Several panels may share one controller (the landscape and the portrait
// place); the dialogs open from the panel that is on screen.
class CutSegmentsListView : public QWidget, public CollapsibleCardContent
{
    Q_OBJECT

public:
    struct Options {
        bool showsHeader = true;
        bool isCollapsible = false;
    };

    static constexpr int wideFormMinimumWidth = 720;

    CutSegmentsListView(SegmentListEnvironment environment, Options options, QWidget *parent = nullptr);
    ~CutSegmentsListView() override;

    bool isCompact() const { return m_compact; }
    // Whether the title folds the table away through the landscape panel
    // store; the editor sets it where the list shares a column.
    void setCollapsible(bool collapsible) override;
    bool isCollapsible() const { return m_options.isCollapsible; }
    CollapsibleSectionTitle *collapsibleTitle() const { return m_collapsibleTitle; }
    QLabel *titleLabel() const { return m_title; }
    QListView *listView() const { return m_list; }
    SegmentListController *controller() const { return m_env.controller; }
    StatusView *emptyView() const { return m_empty; }
    SegmentRowOverlay *rowOverlay() const { return m_rowOverlay; }
    SegmentSeamOverlay *seamOverlay() const { return m_seamOverlay; }
    SegmentListDelegate *delegate() const { return m_delegate; }
    QWidget *header() const { return m_header; }
    AppButton *batchButton() const;
    QToolButton *moreButton() const;
    QAction *extractAudioAction() const;
    QAction *clearAllAction() const;
    QLabel *statsLabel() const;
    CutSegmentsAvailableStats *statsLine() const { return m_stats; }
    // The dialogs now open, or null.
    QMessageBox *mergeDialog() const { return m_mergeDialog; }
    QMessageBox *clearAllDialog() const;
    QMessageBox *errorAlert() const { return m_errorAlert; }

    // Places the live controls over the item at this viewport point.
    void hoverAt(const QPoint &viewportPos);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildHeader();
    void arrangeHeader();
    void setCompact(bool compact);
    void refreshHeader();
    void refreshContent();
    void refreshOverlays();
    void placeRowOverlay(int row);
    void placeSeamOverlay(int row);
    void clearHover();
    void setHoverRow(int row);
    void applyAnimations();
    void showMergeDialog();
    void showErrorAlert();
    void showCustomParamsSheet();
    void scrollToSegment(int segmentId);
    void performPendingScroll();
    bool isOnScreen() const;

    SegmentListEnvironment m_env;
    Options m_options;
    bool m_compact = false;

    QWidget *m_header = nullptr;
    QBoxLayout *m_headerRows = nullptr;
    QBoxLayout *m_firstRow = nullptr;
    QBoxLayout *m_secondRow = nullptr;
    QLabel *m_title = nullptr;
    CollapsibleSectionTitle *m_collapsibleTitle = nullptr;
    CutSegmentsAvailableStats *m_stats = nullptr;
    CutSegmentsCutPointBadge *m_badge = nullptr;
    CutSegmentsHeaderActions *m_actions = nullptr;

    QStackedWidget *m_content = nullptr;
    QListView *m_list = nullptr;
    StatusView *m_empty = nullptr;
    SegmentListDelegate *m_delegate = nullptr;
    SegmentRowOverlay *m_rowOverlay = nullptr;
    SegmentSeamOverlay *m_seamOverlay = nullptr;
    int m_hoverRow = -1;
    int m_litRow = -1;
    int m_fadingRow = -1;
    MotionAnimator *m_hoverIn = nullptr;
    MotionAnimator *m_hoverOut = nullptr;
    MotionAnimator *m_mergeIn = nullptr;
    QVariantAnimation *m_scroll = nullptr;
    MotionAnimator *m_mergeOut = nullptr;
    MotionAnimator *m_seamOut = nullptr;
    std::optional<SegmentSeamInteraction> m_lastInteraction;
    std::optional<SegmentSeamInteraction> m_fadingMerge;
    int m_fadingSeamRow = -1;
    std::optional<int> m_pendingScroll;

    QPointer<QMessageBox> m_mergeDialog;
    QPointer<QMessageBox> m_errorAlert;
    QPointer<QWidget> m_sheet;
};
