/*
 * Joins a label, a number field and a unit picker in one row, takes values through setValue and
 * passes the user's edits on as signals. The picker's entries start without text and carry their
 * unit as item data.
 */
#include "Views/Settings/AdjustmentInput.h"

#include "DesignSystem/Components/NumberInputField.h"
#include "DesignSystem/Typography.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

AdjustmentInput::AdjustmentInput(double lower, double upper, double step, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(Typography::body());
    row->addWidget(m_label, 1);
    m_amount = new NumberInputField(this);
    m_amount->setRange(lower, upper);
    m_amount->setStep(step);
    m_amount->setControlWidth(150);
    row->addWidget(m_amount, 0, Qt::AlignVCenter);
    m_unit = new QComboBox(this);
    m_unit->setFixedWidth(96);
    // The order is fixed: setUnitTitles names entry 0 as seconds and entry 1 as frames.
    m_unit->addItem(QString(), int(TimeAdjustmentUnit::seconds));
    m_unit->addItem(QString(), int(TimeAdjustmentUnit::frames));
    row->addWidget(m_unit, 0, Qt::AlignVCenter);

    connect(m_amount, &NumberInputField::valueApplied, this, &AdjustmentInput::amountChanged);
    // QComboBox emits activated only for a choice by the user, so setCurrentIndex in setValue does
    // not come back as unitChanged.
    connect(m_unit, &QComboBox::activated, this,
            [this](int index) { Q_EMIT unitChanged(TimeAdjustmentUnit(m_unit->itemData(index).toInt())); });
}

// The disconnecting has to happen here, as the child widgets are destroyed only later, by the
// QWidget base.
AdjustmentInput::~AdjustmentInput()
{
    // A field that ends editing while it is destroyed reports nothing.
    m_amount->disconnect(this);
    m_unit->disconnect(this);
}

void AdjustmentInput::setLabel(const QString &label)
{
    m_label->setText(label);
    m_amount->setAccessibleName(label);
    m_unit->setAccessibleName(label);
}

void AdjustmentInput::setUnitTitles(const QString &seconds, const QString &frames)
{
    m_unit->setItemText(0, seconds);
    m_unit->setItemText(1, frames);
}

void AdjustmentInput::setValue(const Step &step)
{
    m_amount->setValue(step.amount);
    const int index = m_unit->findData(int(step.unit));
    // findData gives -1 for a unit without an entry, and the picker then keeps its choice.
    if (index >= 0 && m_unit->currentIndex() != index)
        m_unit->setCurrentIndex(index);
}
