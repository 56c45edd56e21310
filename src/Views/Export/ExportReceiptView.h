#pragma once

#include "Models/Export/ExportReceipt.h"

#include <QWidget>

class ConfigStore;
class QLabel;
class QScrollArea;

// What an export saved: the source name; for an export of the whole
// timeline the saved amount and percentage, the size summary and the bar of
// output sizes; then one row per output (scrolling from seven on), one per
// output that could not be written, with the reason, and the estimated size
// of the discarded segments.
class ExportReceiptView : public QWidget
{
    Q_OBJECT

public:
    ExportReceiptView(const ExportReceipt &receipt, const ConfigStore *configStore, QWidget *parent = nullptr);

    QWidget *savedBlock() const { return m_saved; }
    QLabel *savedPercentLabel() const { return m_savedPercent; }
    QWidget *bar() const { return m_bar; }
    QScrollArea *itemsScroll() const { return m_scroll; }
    QWidget *discardedRow() const { return m_discarded; }
    QList<QWidget *> itemRows() const { return m_rows; }
    QList<QWidget *> failedRows() const { return m_failedRows; }

private:
    QWidget *m_saved = nullptr;
    QLabel *m_savedPercent = nullptr;
    QWidget *m_bar = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_discarded = nullptr;
    QList<QWidget *> m_rows;
    QList<QWidget *> m_failedRows;
};
