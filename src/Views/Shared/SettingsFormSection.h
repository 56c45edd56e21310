#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

// One group of a settings form: an optional header above a rounded card
// that holds the rows, and an optional footer below it in the caption style.
class SettingsFormSection : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsFormSection(QWidget *parent = nullptr);

    // An empty text hides the header or footer.
    void setHeader(const QString &text);
    void setFooter(const QString &text);
    QString header() const;

    void addRow(QWidget *row);
    void addLayout(QLayout *layout);
    QVBoxLayout *rows() const { return m_rows; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    QLabel *m_header = nullptr;
    QWidget *m_card = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QLabel *m_footer = nullptr;
};
