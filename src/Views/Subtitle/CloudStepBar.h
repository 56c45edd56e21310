#pragma once

#include "Models/Cloud/CloudTaskRecords.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QHBoxLayout;

// One line with the steps of a cloud recognition task as the service reports
// them: a state mark and the step's name per step, joined by thin lines that
// take the spare width (and shrink to nothing before a name is cut). The name
// of the current step stands out. Keeps nothing but the list it draws.
class CloudStepBar : public QWidget
{
    Q_OBJECT

public:
    explicit CloudStepBar(const QList<CloudTaskStep> &steps = {}, QWidget *parent = nullptr);

    void setSteps(const QList<CloudTaskStep> &steps);
    const QList<CloudTaskStep> &steps() const { return m_steps; }

    // The mark of a step state and its colour; the shown name of a stage
    // ("—" for stages that are not steps of a run).
    static QString symbolFor(CloudTaskStepState state);
    static QColor colorFor(CloudTaskStepState state);
    static QString labelFor(CloudStage code);

    // The group widgets (mark and name) and the connecting lines, in order; for tests.
    QList<QWidget *> groups() const { return m_groups; }
    QList<QWidget *> connectors() const { return m_connectors; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();

    QList<CloudTaskStep> m_steps;
    QHBoxLayout *m_row = nullptr;
    QList<QWidget *> m_groups;
    QList<QWidget *> m_connectors;
};
