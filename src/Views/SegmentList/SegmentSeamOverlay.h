#pragma once

#include "Models/Segment/SegmentMergePreview.h"
#include "Views/SegmentList/SegmentListEnvironment.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>

class MotionAnimator;
class QGraphicsOpacityEffect;
class QLabel;

// One of the seam's two merge buttons: a small symbol and a title on an
// inset chip, in the success colours while its merge is the one previewed.
class SeamActionButton : public QAbstractButton
{
    Q_OBJECT

public:
    SeamActionButton(SegmentMergePreview direction, const QString &symbol, QWidget *parent = nullptr);

    SegmentMergePreview direction() const { return m_direction; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setCompact(bool compact);
    bool isHovering() const { return m_hovering; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void hoverChanged(bool hovering);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    SegmentMergePreview m_direction;
    QString m_symbol;
    bool m_selected = false;
    bool m_compact = false;
    bool m_hovering = false;
    MotionAnimator *m_highlight;
};

// The live part of the seam under the pointer (or whose button has keyboard
// focus): keep-upper and keep-lower buttons around the cut point's time and,
// while a merge is previewed, a capsule with the merged segment's duration.
// Resting on or focusing a button previews its merge on the rows; pressing it,
// or the same item of the context menu, asks for the merge. At rest the seam
// is painted by the list (the time and a faint delete symbol).
class SegmentSeamOverlay : public QWidget
{
    Q_OBJECT

public:
    static constexpr int stripHeight = 20;

    SegmentSeamOverlay(SegmentListEnvironment environment, QWidget *parent = nullptr);

    // Shows the seam of `cutPointIndex` over `rect`, with the list's hover
    // state and preview for it.
    void showSeam(int cutPointIndex, const QRect &rect, double time, double mergedDuration, bool compact,
                  std::optional<SegmentMergePreview> preview);
    int cutPointIndex() const { return m_index; }
    SeamActionButton *keepUpperButton() const { return m_keepUpper; }
    SeamActionButton *keepLowerButton() const { return m_keepLower; }
    QLabel *resultCapsule() const { return m_capsule; }
    bool hasFocusWithin() const;
    // The button with keyboard focus, as the merge it stands for.
    std::optional<SegmentMergePreview> focusedPreview() const;
    // 0 at rest, 1 once the buttons have faded in.
    double shownAmount() const;

    // The merged-result capsule's texts for a duration: the visible one (with
    // the arrow; the bare duration when compact) and the accessible one.
    static QString capsuleText(double mergedDuration, bool compact);
    static QString capsuleAccessibleText(double mergedDuration);

Q_SIGNALS:
    // The fade of the buttons moved (the list repaints the seam's rest row).
    void shownAmountChanged(double amount);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void handleButtonHover(SegmentMergePreview direction, bool hovering);
    void layOut();

    SegmentListEnvironment m_env;
    int m_index = -1;
    double m_time = 0;
    bool m_compact = false;
    std::optional<SegmentMergePreview> m_preview;
    std::optional<SegmentMergePreview> m_lastFocused;
    SeamActionButton *m_keepUpper;
    SeamActionButton *m_keepLower;
    QLabel *m_timeLabel;
    QLabel *m_capsule;
    QGraphicsOpacityEffect *m_opacity;
    MotionAnimator *m_fade;
};
