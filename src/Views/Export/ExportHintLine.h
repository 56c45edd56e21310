#pragma once

#include "Planning/ExportParamsDraft.h"

#include <QWidget>

class QLabel;

// One hint under a row: "i" for information, "▲" for a warning, then the
// wrapping text, both in the level's colour.
class ExportHintLine : public QWidget
{
    Q_OBJECT

public:
    explicit ExportHintLine(QWidget *parent = nullptr);

    // Hidden when the hint is absent.
    void setHint(const std::optional<ExportParamsDraft::Hint> &hint);
    ExportParamsDraft::HintLevel level() const { return m_level; }

private:
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
    ExportParamsDraft::HintLevel m_level = ExportParamsDraft::HintLevel::info;
};
