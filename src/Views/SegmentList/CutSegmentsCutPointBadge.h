#pragma once

#include <QPointer>
#include <QWidget>

class CutPointStore;
class QLabel;

// A faint scissors and the number of cut points, in tertiary text. Without
// cut points it is hidden and takes no room.
class CutSegmentsCutPointBadge : public QWidget
{
    Q_OBJECT

public:
    explicit CutSegmentsCutPointBadge(CutPointStore *cuts, QWidget *parent = nullptr);

    // Re-reads the store; also follows it by itself.
    void refresh();

protected:
    void changeEvent(QEvent *event) override;

private:
    QPointer<CutPointStore> m_cuts;
    QLabel *m_icon = nullptr;
    QLabel *m_count = nullptr;
};
