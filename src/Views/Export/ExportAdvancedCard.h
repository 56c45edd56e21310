#pragma once

#include <QList>
#include <QWidget>

class AppTextField;
class CollapsibleSectionTitle;
class ExportHelpCard;
class ExportParamsDraft;
class ExportSegmented;
class ExportSettingRow;
class NumberInputField;
class QCheckBox;
class QLabel;

// The folded last card: the encoder that will run, the H.264 profile,
// keyframes, faststart, metadata, the extra ffmpeg arguments as free text and
// the command the settings will run, updated with every edit.
class ExportAdvancedCard : public QWidget
{
    Q_OBJECT

public:
    explicit ExportAdvancedCard(ExportParamsDraft *draft, QWidget *parent = nullptr);

    void refresh();

    CollapsibleSectionTitle *header() const { return m_header; }
    // The whole header row (title, summary and their padding); a click anywhere on it toggles the card.
    QWidget *headerArea() const { return m_headerArea; }
    QLabel *summaryLabel() const { return m_summary; }
    QWidget *body() const { return m_body; }
    QCheckBox *keyframeAuto() const { return m_keyframeAuto; }
    AppTextField *extraField() const { return m_extra; }
    QLabel *commandPreview() const { return m_preview; }
    // The row labels of the extra arguments and of the command preview.
    QLabel *extraLabel() const { return m_extraLabel; }
    QLabel *previewLabel() const { return m_previewLabel; }
    // The rows of the other settings, whose labels and controls those two line up with.
    QList<ExportSettingRow *> settingRows() const
    {
        return {m_encoderRow, m_profileRow, m_keyframeRow, m_faststartRow, m_metadataRow};
    }

Q_SIGNALS:
    void edited();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ExportParamsDraft *m_draft;
    QWidget *m_headerArea = nullptr;
    CollapsibleSectionTitle *m_header = nullptr;
    QLabel *m_summary = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_divider = nullptr;
    QLabel *m_encoder = nullptr;
    ExportSettingRow *m_encoderRow = nullptr;
    ExportSegmented *m_profile = nullptr;
    ExportSettingRow *m_profileRow = nullptr;
    ExportHelpCard *m_profileHelp = nullptr;
    QCheckBox *m_keyframeAuto = nullptr;
    NumberInputField *m_keyframeSeconds = nullptr;
    ExportSettingRow *m_keyframeRow = nullptr;
    QCheckBox *m_faststart = nullptr;
    ExportSettingRow *m_faststartRow = nullptr;
    QCheckBox *m_metadata = nullptr;
    ExportSettingRow *m_metadataRow = nullptr;
    QLabel *m_extraLabel = nullptr;
    AppTextField *m_extra = nullptr;
    QLabel *m_extraNote = nullptr;
    QLabel *m_previewLabel = nullptr;
    QLabel *m_preview = nullptr;
    QWidget *m_previewBox = nullptr;
};
