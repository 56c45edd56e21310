#pragma once

#include "Localization/L10nKeys/L10nKey.h"
#include "Models/Export/ExportParamsHelpTopic.h"
#include "Models/Export/HardwareControlMode.h"
#include "Models/Export/ResolvedVideoCodec.h"
#include "Models/Export/SegmentExportSettings.h"
#include "Models/Video/VideoInfo.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// What the export parameter sheet edits, without any widget: one draft of
// export settings for a segment or a user preset, the sheet's view state
// (size and frame-rate choices, the extra-argument text, the highlighted quick
// scene, the open help topic), every value the sheet shows (its words come from
// ExportParamsTexts), and every write its controls make with the coupled
// updates that keep the draft consistent.
//
// A write through a setter is an edit by hand: when accepted it clears the
// highlighted scene. The three refused writes (mp4 while the result is
// ProRes, "follow" for a source that cannot be followed, switching the
// hardware encoder while the codec has no hardware path) change nothing.
//
// Linux: the local hardware engine (stored as "videotoolbox") encodes with
// VA-API; ProRes and AV1 have no hardware path here.
class ExportParamsDraft
{
public:
    enum class Mode { segmentCustom, createPreset, editPreset, saveAsPreset };
    enum class PictureMode { source, custom };
    enum class HintLevel { info, warning };

    struct Hint {
        QString text;
        HintLevel level = HintLevel::info;
        bool operator==(const Hint &) const = default;
    };
    template <typename T>
    using Options = QList<QPair<T, QString>>;

    struct Range {
        double lower = 0;
        double upper = 0;
        bool operator==(const Range &) const = default;
    };

    ExportParamsDraft(std::optional<VideoInfo> videoInfo, std::optional<SegmentExportSettings> defaults,
                      std::optional<double> estimatedDuration, Mode mode);

    // The defaults unchanged, or the settings derived from the source.
    static SegmentExportSettings makeInitialSettings(const VideoInfo *videoInfo,
                                                     const std::optional<SegmentExportSettings> &defaults);
    // The preset id of built-in preset settings, else none.
    static std::optional<QString> sceneID(const SegmentExportSettings &settings);
    static L10nKey sceneTitleKey(const QString &presetID);
    static L10nKey sceneSubtitleKey(const QString &presetID);

    // --- State ---------------------------------------------------------------
    Mode mode() const { return m_mode; }
    const VideoInfo *videoInfo() const { return m_videoInfo ? &*m_videoInfo : nullptr; }
    std::optional<double> estimatedDuration() const { return m_estimatedDuration; }
    const SegmentExportSettings &draft() const { return m_draft; }
    PictureMode sizeMode() const { return m_sizeMode; }
    PictureMode fpsMode() const { return m_fpsMode; }
    const QString &extraParamsText() const { return m_extraParamsText; }
    const std::optional<QString> &selectedScene() const { return m_selectedScene; }
    std::optional<ExportParamsHelpTopic> help() const { return m_help; }
    bool advancedExpanded() const { return m_advancedExpanded; }

    // --- Derived values ------------------------------------------------------
    ResolvedVideoCodec resolvedCodec() const;
    bool followSupported() const;
    bool hardwareSupported() const;
    bool hardwareSupported(const SegmentExportSettings &settings) const;
    bool isHardwareActive() const;
    bool isBitrateMode() const;
    HardwareEngineSetting currentHardware() const;
    double currentBitrate() const;
    qint64 qualityValue() const;
    qint64 softwareCRF() const;
    double softwareBitrate() const;
    HardwareControlMode controlMode() const;
    QString speedValue() const;
    ExportProfile profileValue() const;
    double keyframeSecondsValue() const;
    qint64 targetSize() const;
    double targetFPS() const;
    QString encoderName() const;
    QString codecDisplayName() const;
    static QString codecName(const QString &sourceCodec);

    // Two decimals (29.97) or one (12.5); whole numbers without decimals.
    static QString formatFPS(double value);
    static QString formatNumber(double value);
    static qint64 even(qint64 value);
    // The size estimate in megabytes, only for bit-rate control.
    std::optional<double> estimatedMegabytes() const;

    // The ranges the number fields clamp typed values into.
    static constexpr Range sizeRange{360, 7680};
    static constexpr Range fpsRange{1, 120};
    static constexpr Range bitrateRange{0.1, 800};
    static constexpr Range keyframeRange{0.1, 20};
    // 1…100 with the hardware active, else the software CRF range.
    Range qualityRange() const;
    // 0…63 for AV1, 0…51 otherwise.
    Range softwareCRFRange() const;
    QList<qint64> qualityChips() const;
    bool profileEditable() const;

    // The settings handed back: custom, no preset identity, parsed extra
    // arguments, normalised and rebuilt for the source; with snapshots made at
    // `now` when a source is known and `withSnapshots`.
    SegmentExportSettings normalizedSettings(const QDateTime &now = QDateTime::currentDateTimeUtc(),
                                             bool withSnapshots = true) const;
    // The ffmpeg command the settings would run, as the sheet previews it.
    QString commandPreview() const;

    // --- Footer --------------------------------------------------------------
    bool showsSecondarySave() const;
    std::optional<L10nKey> secondarySaveLabelKey() const;
    L10nKey primaryActionLabelKey() const;
    // createPreset and saveAsPreset ask for a name instead of confirming.
    bool primaryOpensNameAlert() const;
    // The name trimmed of white space; none when nothing is left.
    static std::optional<QString> presetName(const QString &typed);

    // --- Writes (each accepted write clears the highlighted scene) ---------
    bool setFormat(ExportFormat format);
    bool setCodec(ExportCodec codec);
    void setSizeMode(PictureMode mode);
    void setTargetSize(qint64 size);
    void setFpsMode(PictureMode mode);
    void setTargetFPS(double fps);
    bool setUseHardware(bool on);
    void setEngine(HardwareEngine engine);
    void setControlMode(HardwareControlMode mode);
    void setQualitySlider(double value);
    void setQuality(qint64 value);
    void setBitrate(double mbps);
    void setSoftwareCRF(qint64 crf);
    void setSoftwareBitrate(double mbps);
    void setSpeed(const QString &text);
    void setProResProfile(ProResProfile profile);
    void setDowngrade(bool on);
    void setProfile(ExportProfile profile);
    void setKeyframeAuto(bool automatic);
    void setKeyframeSeconds(double seconds);
    void setFaststart(bool on);
    void setPreserveMetadata(bool on);
    void setAudioMode(ExportAudioMode mode);

    // The text is kept as typed; it becomes arguments only in normalizedSettings.
    void setExtraParamsText(const QString &text) { m_extraParamsText = text; }
    void toggleHelp(ExportParamsHelpTopic topic);
    void setAdvancedExpanded(bool expanded) { m_advancedExpanded = expanded; }

    void ensureHardwareEntry(HardwareEngine engine);
    void updateSelectedHardware(std::optional<HardwareControlMode> mode, std::optional<qint64> quality,
                                std::optional<double> bitrateMbps);

    // Loads a built-in preset; false (nothing changes) for an unknown id.
    bool applyScene(const QString &presetID);
    // Back to the source-derived settings (the opening defaults are not used).
    void resetToDefaults();

private:
    void edited() { m_selectedScene.reset(); }
    void adoptSettings(const SegmentExportSettings &settings);

    std::optional<VideoInfo> m_videoInfo;
    std::optional<double> m_estimatedDuration;
    Mode m_mode;
    SegmentExportSettings m_draft;
    PictureMode m_sizeMode = PictureMode::source;
    PictureMode m_fpsMode = PictureMode::source;
    QString m_extraParamsText;
    std::optional<QString> m_selectedScene;
    std::optional<ExportParamsHelpTopic> m_help;
    bool m_advancedExpanded = false;
};
