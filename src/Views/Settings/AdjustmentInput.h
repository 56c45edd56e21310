#pragma once

#include "Models/Config/Step.h"

#include <QWidget>

#include <functional>

class NumberInputField;
class QComboBox;
class QLabel;

// One step of a speed preset: its label, the amount in a number field between
// minus and plus (clamped into the row's range, stepping by the row's step),
// and the unit, seconds or frames. Changing the unit keeps the number.
class AdjustmentInput : public QWidget
{
    Q_OBJECT

public:
    AdjustmentInput(double lower, double upper, double step, QWidget *parent = nullptr);
    ~AdjustmentInput() override;

    void setLabel(const QString &label);
    // Seconds and frames, in that order.
    void setUnitTitles(const QString &seconds, const QString &frames);
    void setValue(const Step &step);

    NumberInputField *amountField() const { return m_amount; }
    QComboBox *unitPicker() const { return m_unit; }

Q_SIGNALS:
    void amountChanged(double amount);
    void unitChanged(TimeAdjustmentUnit unit);

private:
    QLabel *m_label = nullptr;
    NumberInputField *m_amount = nullptr;
    QComboBox *m_unit = nullptr;
};
