#pragma once

#include <QObject>
#include <QPointer>

class UpdateAvailableSheet;
class UpdateStore;
class QWidget;

// Shows the update sheet over the main window while the update store asks
// for it, and closes it when the store withdraws the request; a sheet closed
// by the user writes the request back to false.
class UpdateSheetPresenter : public QObject
{
    Q_OBJECT

public:
    UpdateSheetPresenter(UpdateStore *store, QWidget *window);
    ~UpdateSheetPresenter() override;

    UpdateAvailableSheet *sheet() const;

private:
    void sync();

    QPointer<UpdateStore> m_store;
    QPointer<QWidget> m_window;
    QPointer<UpdateAvailableSheet> m_sheet;
};
