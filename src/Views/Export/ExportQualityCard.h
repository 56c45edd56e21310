/*
 * Declares the card that edits the encoding settings of a draft. refresh() brings the draft into
 * the widgets, and edited() tells the owner that a widget has written to the draft. The widgets
 * are created once and then shown, hidden or refilled.
 */
#pragma once

#include "Models/Export/ExportParamsHelpTopic.h"
#include "Models/Export/HardwareControlMode.h"
#include "Models/Export/HardwareEngine.h"
#include "Views/Export/ExportCard.h"

#include <QList>

#include <optional>

class ExportChip;
class ExportDropdown;
class ExportHelpCard;
class ExportHintLine;
class ExportParamsDraft;
class ExportSegmented;
class ExportSettingRow;
class NumberInputField;
class QFrame;
class QSlider;

// How the video is encoded (software or a hardware engine, quality or bit
// rate, ProRes profile, encoder speed, software fallback) and how the audio
// is carried. The rows shown follow the resolved codec and the hardware
// choice on every refresh; nothing here keeps state of its own.
class ExportQualityCard : public ExportCard
{
    Q_OBJECT

public:
    // Reads the draft at once, so it must not be null.
    explicit ExportQualityCard(ExportParamsDraft *draft, QWidget *parent = nullptr);

    // To be called after the draft, the language or the palette has changed.
    void refresh();

    // The accessors from here on hand out widgets that stay owned by the card.
    ExportSegmented *encodingControl() const { return m_encoding; }
    ExportSegmented *controlControl() const { return m_control; }
    ExportSettingRow *qualityRow() const { return m_qualityRow; }
    const QList<ExportChip *> &qualityChips() const { return m_qualityChips; }
    ExportSettingRow *bitrateRow() const { return m_bitrateRow; }

Q_SIGNALS:
    // Emitted after the draft has been written, so a slot can read the new state from it. Opening
    // or closing a help topic counts as an edit too.
    void edited();

private:
    ExportSettingRow *addRow(const L10nKey &title, std::optional<ExportParamsHelpTopic> help, QWidget *content);
    ExportHelpCard *addHelp(ExportParamsHelpTopic topic);

    // Shared with the owner and not deleted here.
    ExportParamsDraft *m_draft;
    ExportSegmented *m_encoding = nullptr;
    ExportSettingRow *m_encodingRow = nullptr;
    ExportDropdown *m_engine = nullptr;
    ExportSettingRow *m_engineRow = nullptr;
    ExportHintLine *m_engineWarning = nullptr;
    ExportHelpCard *m_engineHelp = nullptr;
    ExportSegmented *m_prores = nullptr;
    ExportSettingRow *m_proresRow = nullptr;
    ExportHelpCard *m_profileHelp = nullptr;
    ExportSegmented *m_control = nullptr;
    ExportSettingRow *m_controlRow = nullptr;
    ExportHelpCard *m_controlHelp = nullptr;
    QSlider *m_slider = nullptr;
    NumberInputField *m_qualityField = nullptr;
    QList<ExportChip *> m_qualityChips;
    // Value i belongs to chip i. The list may be shorter than m_qualityChips.
    QList<qint64> m_qualityChipValues;
    ExportSettingRow *m_qualityRow = nullptr;
    NumberInputField *m_bitrateField = nullptr;
    QList<ExportChip *> m_bitrateChips;
    ExportSettingRow *m_bitrateRow = nullptr;
    // Serves the quality row and the bit rate row.
    ExportHelpCard *m_qualityHelp = nullptr;
    ExportDropdown *m_speed = nullptr;
    ExportSettingRow *m_speedRow = nullptr;
    ExportHelpCard *m_speedHelp = nullptr;
    ExportSegmented *m_downgrade = nullptr;
    ExportSettingRow *m_downgradeRow = nullptr;
    ExportHelpCard *m_downgradeHelp = nullptr;
    NumberInputField *m_downgradeBitrate = nullptr;
    ExportSettingRow *m_downgradeBitrateRow = nullptr;
    NumberInputField *m_downgradeCRF = nullptr;
    ExportSettingRow *m_downgradeCRFRow = nullptr;
    // Edits the same speed as m_speed, for the software fallback.
    ExportDropdown *m_downgradeSpeed = nullptr;
    ExportSettingRow *m_downgradeSpeedRow = nullptr;
    ExportHelpCard *m_downgradeSpeedHelp = nullptr;
    QFrame *m_divider = nullptr;
    ExportSegmented *m_audio = nullptr;
    ExportSettingRow *m_audioRow = nullptr;
    // Parallel to the labels in the engine dropdown; turns a chosen index back into an engine.
    QList<HardwareEngine> m_engineValues;
    // The same for the speeds, shared by both speed dropdowns.
    QStringList m_speedValues;
};
