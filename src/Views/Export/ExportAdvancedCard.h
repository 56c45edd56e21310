#pragma once

#include <QWidget>

class AppTextField;
class CollapsibleSectionTitle;
class ExportHelpCard;
class ExportParamsDraft;
class ExportSegmented;
class ExportSettingRow;
class NumberInputField;
class QCheckBox;
class ElidedLabel;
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
    QLabel *summaryLabel() const { return m_summary; }
    QWidget *body() const { return m_body; }
    QCheckBox *keyframeAuto() const { return m_keyframeAuto; }
    AppTextField *extraField() const { return m_extra; }
    QLabel *commandPreview() const { return m_preview; }

Q_SIGNALS:
    void edited();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ExportParamsDraft *m_draft;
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
    ElidedLabel *m_extraLabel = nullptr;
    AppTextField *m_extra = nullptr;
    QLabel *m_extraNote = nullptr;
    ElidedLabel *m_previewLabel = nullptr;
    QLabel *m_preview = nullptr;
    QWidget *m_previewBox = nullptr;
};
