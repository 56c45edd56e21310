/*
 * Holds at most one batch sheet and keeps it in step with the store's presented flag, opening or
 * closing it on each change.
 */
#include "Views/Batch/BatchSheetPresenter.h"

#include "Desktop/AppActivator.h"
#include "Stores/Batch/BatchStore.h"

#include <QWidget>

BatchSheetPresenter::BatchSheetPresenter(BatchProcessSheet::Stores stores, QWidget *window)
    : QObject(window), m_stores(stores), m_window(window)
{
    if (BatchStore *store = m_stores.batch) {
        store->setBringToFront([] { AppActivator::bringAppToFrontIfNeeded(); });
        connect(store, &BatchStore::isWindowPresentedChanged, this, &BatchSheetPresenter::sync);
    }
    sync();
}

BatchSheetPresenter::~BatchSheetPresenter()
{
    // The window, not this object, is the sheet's parent, so the sheet must be deleted here.
    if (m_sheet)
        delete m_sheet.data();
}

void BatchSheetPresenter::sync()
{
    BatchStore *store = m_stores.batch;
    const bool wanted = store && store->isWindowPresented();
    if (wanted && !m_sheet) {
        m_sheet = new BatchProcessSheet(m_stores, m_window);
        m_sheet->setAttribute(Qt::WA_DeleteOnClose);
        // Closing from sync() also ends in finished, so the store hears even of closings it asked
        // for.
        connect(m_sheet, &QDialog::finished, this, [store = QPointer<BatchStore>(store)] {
            if (store)
                store->handleSheetDismissed();
        });
        m_sheet->open();
    } else if (!wanted && m_sheet) {
        m_sheet->close();
    }
}
