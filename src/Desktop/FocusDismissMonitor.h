#pragma once

#include <QObject>

class QWidget;

// One application-wide watcher of left and right mouse presses that ends text
// editing when the user clicks outside the single-line field being edited
// (grown by 2 pixels).
// The click still reaches its target, after the field has committed.
class FocusDismissMonitor : public QObject
{
    Q_OBJECT

public:
    static FocusDismissMonitor &shared();

    // Installs the watcher once; later calls do nothing.
    void start();
    bool isStarted() const { return m_started; }

    // The area that counts as inside the field being edited in `window`; null
    // when nothing is being edited there.
    static QWidget *editingRegion(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FocusDismissMonitor() = default;
    bool m_started = false;
};
