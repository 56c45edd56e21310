#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QStringList>

class QFrame;

// A compact field showing the current choice; pressing it opens a list below
// it with a check mark at the current choice. Choosing a row reports it
// (`chosen`) and closes the list; clicking elsewhere closes it unchanged.
class ExportDropdown : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ExportDropdown(QWidget *parent = nullptr);

    void setOptions(const QStringList &labels);
    QStringList options() const { return m_labels; }
    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selected; }
    void setMinimumFieldWidth(double width);

    // The label of the selection; the first label when none is selected.
    QString currentLabel() const;
    // The widest label in the 12 px system font plus 34, at least the minimum width.
    double resolvedWidth() const;

    // The open list, or null.
    QFrame *popup() const { return m_popup; }
    void showPopup();

    QSize sizeHint() const override;

Q_SIGNALS:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_labels;
    int m_selected = -1;
    double m_minWidth = 0;
    QPointer<QFrame> m_popup;
};
