#pragma once

#include "Views/Export/ExportCard.h"

#include <QList>

class ExportChip;
class ExportHintLine;
class ExportParamsDraft;
class ExportSegmented;
class ExportSettingRow;
class NumberInputField;

// The output short edge and frame rate: keep the source's or a value of one's
// own, typed or picked from chips, with the resulting output and a warning
// when the choice would upscale.
class ExportPictureCard : public ExportCard
{
    Q_OBJECT

public:
    explicit ExportPictureCard(ExportParamsDraft *draft, QWidget *parent = nullptr);

    void refresh();

    ExportSegmented *sizeMode() const { return m_sizeMode; }
    NumberInputField *sizeField() const { return m_sizeField; }
    QWidget *customSizeRow() const { return m_customSize; }
    ExportSegmented *fpsMode() const { return m_fpsMode; }
    const QList<ExportChip *> &sizeChips() const { return m_sizeChips; }

Q_SIGNALS:
    void edited();

private:
    ExportParamsDraft *m_draft;
    ExportSegmented *m_sizeMode = nullptr;
    ExportSettingRow *m_sizeRow = nullptr;
    QWidget *m_customSize = nullptr;
    NumberInputField *m_sizeField = nullptr;
    QList<ExportChip *> m_sizeChips;
    ExportHintLine *m_sizeWarning = nullptr;
    ExportSegmented *m_fpsMode = nullptr;
    ExportSettingRow *m_fpsRow = nullptr;
    QWidget *m_customFps = nullptr;
    NumberInputField *m_fpsField = nullptr;
    QList<ExportChip *> m_fpsChips;
    ExportHintLine *m_fpsWarning = nullptr;
};
