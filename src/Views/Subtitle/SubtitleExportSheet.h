#pragma once

#include "Services/Subtitle/SubtitleExportFormat.h"

#include <QDialog>
#include <QList>

#include <functional>

class QAbstractButton;

// Asks which format to export the subtitles in: every format of
// SubtitleFormatTable, each with its name, extension and a line on what it
// keeps. A choice closes the sheet first and then calls `onSelect`; Cancel
// only closes it. Window-modal.
class SubtitleExportSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kWidth = 420;

    explicit SubtitleExportSheet(std::function<void(SubtitleExportFormat)> onSelect, QWidget *parent = nullptr);

    QAbstractButton *cancelButton() const { return m_cancel; }
    // One button per format, in the table's order.
    const QList<QAbstractButton *> &formatButtons() const { return m_rows; }

private:
    std::function<void(SubtitleExportFormat)> m_onSelect;
    QList<QAbstractButton *> m_rows;
    QAbstractButton *m_cancel = nullptr;
};
