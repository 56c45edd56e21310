#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

// The card every list of the editor sits in: 12 points of padding, the card
// surface in a rounded rectangle (radius 10) and a one-point separator border
// drawn inside its edge. Holds at most one content widget; an empty card hides.
class SectionCard : public QWidget
{
    Q_OBJECT

public:
    explicit SectionCard(QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    // Puts `content` in the card (taking it into the card's layout) or, with
    // null, takes the current one out (it stays a hidden child until placed
    // elsewhere). The card shows exactly while it holds something.
    void setContent(QWidget *content);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_content;
};
