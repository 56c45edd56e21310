#pragma once

#include "Stores/BackgroundTasks.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;
class TintedCapsuleButton;

// The header's row of capsules for work running out of sight of its own
// window (proxy, batch, recognition, in that order); pressing one brings the
// window back. A capsule that appears eases in. Empty while nothing runs in
// the background.
class BackgroundTaskIndicator : public QWidget
{
    Q_OBJECT

public:
    explicit BackgroundTaskIndicator(BackgroundTasks *tasks, QWidget *parent = nullptr);

    // The capsules shown now, left to right.
    QList<TintedCapsuleButton *> capsules() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void fadeIn(TintedCapsuleButton *button);

    BackgroundTasks *m_tasks;
    QHBoxLayout *m_row = nullptr;
    QList<BackgroundTasks::Capsule> m_shown;
};
