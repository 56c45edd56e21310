#pragma once

#include "Planning/ExportParamsDraft.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class AppButton;
class ExportAdvancedCard;
class ExportOutputCard;
class ExportPictureCard;
class ExportPresetNameAlert;
class ExportQualityCard;
class ExportSceneStrip;
class QLabel;

// The export parameter sheet: edits one set of export settings, for a segment
// or a user preset, and hands the normalised result to its opener. It is a
// window-modal dialog over the window of its parent, 900 × 760 where that
// window's screen has room for it; it hands nothing back when cancelled.
//
//     ExportParamsSheet::Callbacks callbacks;
//     callbacks.onConfirm = [](const SegmentExportSettings &settings) { ... };
//     auto *sheet = new ExportParamsSheet({videoInfo, current, duration, Mode::segmentCustom}, callbacks, window);
//     sheet->setAttribute(Qt::WA_DeleteOnClose);
//     sheet->open();
class ExportParamsSheet : public QDialog
{
    Q_OBJECT

public:
    using Mode = ExportParamsDraft::Mode;

    struct Input {
        std::optional<VideoInfo> videoInfo;
        // None starts from the source.
        std::optional<SegmentExportSettings> defaultValues;
        // The duration the size estimate is for.
        std::optional<double> estimatedDuration;
        Mode mode = Mode::segmentCustom;
    };

    struct Callbacks {
        // The primary button of segmentCustom and editPreset.
        std::function<void(const SegmentExportSettings &)> onConfirm;
        // The name alert (name trimmed, never empty).
        std::function<void(const QString &, const SegmentExportSettings &)> onSaveAsPreset;
        // When set, used by the name alert of segmentCustom instead of onSaveAsPreset.
        std::function<void(const QString &, const SegmentExportSettings &)> onSavePresetAndApply;
    };

    ExportParamsSheet(const Input &input, Callbacks callbacks, QWidget *parent = nullptr);
    ~ExportParamsSheet() override;

    const ExportParamsDraft &draft() const { return *m_draft; }

    ExportPictureCard *pictureCard() const { return m_picture; }
    ExportQualityCard *qualityCard() const { return m_quality; }
    ExportAdvancedCard *advancedCard() const { return m_advanced; }
    QLabel *summaryLabel() const { return m_summary; }
    QLabel *estimateLabel() const { return m_estimate; }
    AppButton *resetButton() const { return m_reset; }
    AppButton *secondaryButton() const { return m_secondary; }
    AppButton *cancelButton() const { return m_cancel; }
    AppButton *primaryButton() const { return m_primary; }
    // The open name alert, or null.
    ExportPresetNameAlert *nameAlert() const;

    // Footer actions.
    void confirm();
    void beginSaveAsPreset();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    std::optional<QString> saveNamed(const QString &typed);

    std::unique_ptr<ExportParamsDraft> m_draft;
    Callbacks m_callbacks;
    QLabel *m_title = nullptr;
    QLabel *m_source = nullptr;
    AppButton *m_reset = nullptr;
    ExportSceneStrip *m_scenes = nullptr;
    ExportOutputCard *m_output = nullptr;
    ExportPictureCard *m_picture = nullptr;
    ExportQualityCard *m_quality = nullptr;
    ExportAdvancedCard *m_advanced = nullptr;
    QWidget *m_summaryBar = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_estimate = nullptr;
    AppButton *m_secondary = nullptr;
    AppButton *m_cancel = nullptr;
    AppButton *m_primary = nullptr;
    QPointer<ExportPresetNameAlert> m_alert;
    bool m_refreshing = false;
};
