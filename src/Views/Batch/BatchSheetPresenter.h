#pragma once

#include "Views/Batch/BatchProcessSheet.h"

#include <QObject>
#include <QPointer>

// Shows the batch window over `window` while the batch store says it is
// presented. Closing the sheet by any other way than a store operation
// (Escape, the window's close button) goes to the store, which hides a
// running batch to the background and closes an idle one. A run that ends
// in the background brings the application to the front.
class BatchSheetPresenter : public QObject
{
    Q_OBJECT

public:
    BatchSheetPresenter(BatchProcessSheet::Stores stores, QWidget *window);
    ~BatchSheetPresenter() override;

    BatchProcessSheet *sheet() const { return m_sheet.data(); }

private:
    void sync();

    BatchProcessSheet::Stores m_stores;
    QWidget *m_window;
    QPointer<BatchProcessSheet> m_sheet;
};
