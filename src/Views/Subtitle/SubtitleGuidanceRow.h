#pragma once

#include <QAbstractButton>

// One guidance entry under an empty subtitle list: a symbol, a title with a
// one-line detail beneath, and a chevron. The recommended entry is drawn in
// the accent colour with an accent border.
class SubtitleGuidanceRow : public QAbstractButton
{
    Q_OBJECT

public:
    SubtitleGuidanceRow(const QString &symbol, const QString &title, const QString &detail, bool emphasized,
                        QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString detail() const { return m_detail; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_symbol;
    QString m_title;
    QString m_detail;
    bool m_emphasized = false;
    bool m_hovering = false;
};
