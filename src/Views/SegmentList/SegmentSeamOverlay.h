#pragma once

#include "Views/SegmentList/SegmentListEnvironment.h"

#include <QWidget>

class QToolButton;

// The two merge buttons of the seam under the pointer: keep the upper
// segment or keep the lower one. Resting on a button or focusing it previews
// the merge on the rows; pressing it asks for confirmation. Focusable, so a
// merge can be chosen from the keyboard too.
class SegmentSeamOverlay : public QWidget
{
    Q_OBJECT

public:
    SegmentSeamOverlay(SegmentListEnvironment environment, QWidget *parent = nullptr);

    void showSeam(int cutPointIndex, const QRect &rect);
    int cutPointIndex() const { return m_index; }
    QToolButton *keepUpperButton() const { return m_keepUpper; }
    QToolButton *keepLowerButton() const { return m_keepLower; }
    bool hasFocusWithin() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SegmentListEnvironment m_env;
    int m_index = -1;
    QToolButton *m_keepUpper;
    QToolButton *m_keepLower;
};
