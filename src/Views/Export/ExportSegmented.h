#pragma once

#include <QStringList>
#include <QWidget>

// A row of mutually exclusive choices on an inset ground; the chosen one is
// raised on a card-coloured tile. It only reports a press (`chosen`, also for
// the choice already selected); the owner decides and sets the selection.
class ExportSegmented : public QWidget
{
    Q_OBJECT

public:
    explicit ExportSegmented(QWidget *parent = nullptr);

    void setOptions(const QStringList &labels);
    QStringList options() const { return m_labels; }
    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selected; }
    // Drawn at 0.55 opacity, every choice disabled.
    void setChoicesDisabled(bool disabled);

    // The rectangle of a choice, for tests and hit testing.
    QRectF choiceRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    double choiceWidth(int index) const;

    QStringList m_labels;
    int m_selected = -1;
    bool m_disabled = false;
};
