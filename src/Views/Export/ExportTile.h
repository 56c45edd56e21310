#pragma once

#include <QAbstractButton>

// A choice drawn as a tile with a title over a one-line subtitle: the quick
// scenes (centred, sharing their row) and the codec cards (leading, with a dot
// in the corner while selected).
class ExportTile : public QAbstractButton
{
    Q_OBJECT

public:
    enum class Style { scene, codec };

    explicit ExportTile(Style style, QWidget *parent = nullptr);

    void setTexts(const QString &title, const QString &subtitle);
    QString subtitle() const { return m_subtitle; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont titleFont() const;

    Style m_style;
    QString m_subtitle;
    bool m_selected = false;
};
