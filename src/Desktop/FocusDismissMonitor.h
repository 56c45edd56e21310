#pragma once

#include <QObject>

class QWidget;

// One application-wide watcher of left and right mouse presses that ends text
// editing when the user clicks outside the single-line field being edited
// (grown by 2 pixels). A field made of more than its line edit (a rename
// field with its clear button) marks itself as the field: a click on any
// part of it keeps the edit going.
// The click still reaches its target, after the field has committed.
class FocusDismissMonitor : public QObject
{
    Q_OBJECT

public:
    static FocusDismissMonitor &shared();

    // Installs the watcher once; later calls do nothing.
    void start();

    // The area that counts as inside the field being edited in `window`; null
    // when nothing is being edited there.
    static QWidget *editingRegion(QWidget *window);
    // Marks `field` as one field with the line edits inside it: while one of
    // them is edited, the whole of `field` is the editing region.
    static void markField(QWidget *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FocusDismissMonitor() = default;
    bool m_started = false;
};
