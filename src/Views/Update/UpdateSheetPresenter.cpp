/*
 * Keeps the sheet in step with the store's flag: sync opens or closes it, and its finished signal
 * clears the flag.
 */
#include "Views/Update/UpdateSheetPresenter.h"

#include "Stores/Update/UpdateStore.h"
#include "Views/Update/UpdateAvailableSheet.h"

#include <QWidget>

UpdateSheetPresenter::UpdateSheetPresenter(UpdateStore *store, QWidget *window)
    : QObject(window)
    , m_store(store)
    , m_window(window)
{
    if (m_store)
        connect(m_store, &UpdateStore::sheetPresentedChanged, this, &UpdateSheetPresenter::sync);
    // The store may already want the sheet, which no later signal would report.
    sync();
}

UpdateSheetPresenter::~UpdateSheetPresenter()
{
    // The window, the sheet's parent, may have deleted it first, leaving the QPointer null.
    if (m_sheet)
        delete m_sheet.data();
}

UpdateAvailableSheet *UpdateSheetPresenter::sheet() const
{
    return m_sheet.data();
}

void UpdateSheetPresenter::sync()
{
    const bool wanted = m_store && m_store->isSheetPresented();
    if (wanted && !m_sheet) {
        m_sheet = new UpdateAvailableSheet(m_store, m_window);
        // Deletion empties the QPointer, so a later request builds a fresh sheet.
        m_sheet->setAttribute(Qt::WA_DeleteOnClose);
        // However it closes (later, skip, Esc, the window's close button), the request ends.
        connect(m_sheet, &QDialog::finished, this, [this] {
            if (m_store)
                m_store->setSheetPresented(false);
        });
        m_sheet->open();
    } else if (!wanted && m_sheet) {
        m_sheet->close();
    }
}
