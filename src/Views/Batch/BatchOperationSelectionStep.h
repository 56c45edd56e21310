#pragma once

#include <QPointer>
#include <QWidget>

class BatchStore;
class QLabel;
class QVBoxLayout;

// The batch window's second step: one card per operation, in the store's
// order; a click on a card chooses its operation. Keeps no state.
class BatchOperationSelectionStep : public QWidget
{
    Q_OBJECT

public:
    explicit BatchOperationSelectionStep(BatchStore *store, QWidget *parent = nullptr);

    // The card of an operation id; null when there is none.
    QWidget *cardFor(const QString &operationID) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();

    QPointer<BatchStore> m_store;
    QLabel *m_sectionTitle = nullptr;
    QVBoxLayout *m_cards = nullptr;
    QList<QPair<QString, QWidget *>> m_cardWidgets;
};
