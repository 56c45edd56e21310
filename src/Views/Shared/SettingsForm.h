#pragma once

#include <QScrollArea>

class QVBoxLayout;
class SettingsFormSection;

// The body of a settings page: a vertically scrolling column of form
// sections with a 24-point margin, kept at a readable width.
class SettingsForm : public QScrollArea
{
    Q_OBJECT

public:
    explicit SettingsForm(QWidget *parent = nullptr);

    SettingsFormSection *addSection();
    void addWidget(QWidget *widget);
    QVBoxLayout *column() const { return m_column; }

private:
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
};
