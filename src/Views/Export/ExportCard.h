#pragma once

#include "Localization/L10nKeys/L10nKey.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

// A titled card framing one group of the export settings: a header with the
// title and a note at the trailing end, then the group's rows.
class ExportCard : public QWidget
{
    Q_OBJECT

public:
    ExportCard(const L10nKey &title, const L10nKey &note, QWidget *parent = nullptr);

    QVBoxLayout *contentLayout() const { return m_content; }
    void refreshTexts();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    L10nKey m_titleKey;
    L10nKey m_noteKey;
    QLabel *m_title = nullptr;
    QLabel *m_note = nullptr;
    QVBoxLayout *m_content = nullptr;
};
