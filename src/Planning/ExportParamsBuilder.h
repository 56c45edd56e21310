#pragma once

#include "Models/Export/ExportCommandPlan.h"
#include "Models/Export/ExportExecutionMode.h"
#include "Models/Export/ExportFormat.h"
#include "Models/Export/HardwareEngine.h"
#include "Models/Export/HardwareEngineSetting.h"
#include "Models/Export/ProResProfile.h"
#include "Models/Export/ResolvedExportSnapshots.h"
#include "Models/Export/ResolvedPathSnapshot.h"
#include "Models/Export/ResolvedVideoCodec.h"
#include "Models/Export/SegmentExportSettings.h"
#include "Models/Export/TranscodeHint.h"
#include "Models/ExportType.h"
#include "Models/Video/SourcePixelFormat.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct VideoInfo;
struct UserExportPreset;

// Turns a segment's export settings and the probed facts of its source into
// ffmpeg arguments, and makes, normalises and freezes settings. Pure functions
// over values: callable from any thread, never throwing. What does not apply
// gives none or an empty list; missing values take fixed defaults. A source
// that was not probed is passed as nullptr.
//
// Numbers are written locale-independently. Non-finite or absurd numbers never
// reach an argument as "nan"/"inf": a bit rate that is not a number counts as
// unset (8 Mbit/s), bit rates are bounded to 1 k … 1,000,000,000 k, frame rates
// that are not finite and above 0 are ignored, keyframe intervals that are not
// finite and above 0 give no -g, and -g is at most 2147483647.
//
// Linux: the local hardware engine (stored as "videotoolbox") encodes with
// VA-API: h264_vaapi / hevc_vaapi on /dev/dri/renderD128, frames uploaded after
// the scale/fps filters. ProRes has no hardware encoder here.
namespace ExportParamsBuilder {

using EnginePredicate = std::function<bool(HardwareEngine)>;
using TranscodeHint = ::TranscodeHint;

// --- Codec and execution decisions ---------------------------------------

// The source's codec name as probed (not lower-cased); empty without a source.
QString sourceCodec(const VideoInfo *videoInfo);
// h264/hevc/av1 as asked; follow: the source's hevc/av1/prores, anything else h264.
ResolvedVideoCodec resolvedCodec(const SegmentExportSettings &settings, const VideoInfo *videoInfo);
// Unknown source, h264, hevc, av1 or prores.
bool supportsFollowSource(const VideoInfo *videoInfo);
bool isProResSource(const VideoInfo *videoInfo);
// Whether the codec can be encoded by a hardware engine on this platform
// (not AV1; not ProRes on Linux).
bool supportsHardwarePath(ResolvedVideoCodec codec);
// The local hardware encoder of a codec ("h264_vaapi", "hevc_vaapi"); empty
// where this platform has none (AV1, ProRes).
QString hardwareEncoderName(ResolvedVideoCodec codec);
// ProRes → mov; else the settings' format; else mov for a ".mov" source, mp4
// otherwise; a copy (master) of pictures that container cannot hold goes into
// the other one where that holds them (ExportStreamSelection::copyContainer).
ExportFormat resolvedContainer(const SegmentExportSettings &settings, const VideoInfo *videoInfo);
// The container of the file written: a replayed snapshot's container for raw
// or unknown-preset settings that hold one, else resolvedContainer.
ExportFormat resolvedOutputContainer(const SegmentExportSettings &settings, const VideoInfo *videoInfo);
// The predicate defaults to the local engine only.
ExportExecutionMode executionMode(const SegmentExportSettings &settings, const VideoInfo *videoInfo,
                                  const QString &sourceAudioCodec, const EnginePredicate &isEngineAvailable = {});
QList<TranscodeHint> transcodeHints(ResolvedVideoCodec codec, const VideoInfo *videoInfo);
std::optional<qint64> sourceShortEdge(const VideoInfo *videoInfo);
bool sourceIsPortrait(const VideoInfo &videoInfo);
bool isUpscale(const SegmentExportSettings &settings, const VideoInfo *videoInfo);
bool isLosslessAudio(const QString &codecName);
bool containerSupports(const QString &audioCodec, ExportFormat container);
// ".aac", ".wav", … compared exactly; ".mka" for anything else.
QString audioFileExtension(const QString &codecName);
// The file a stream copy of the codec keeps its timing in: as
// audioFileExtension, except for the codecs whose bare streams lose the
// encoder delay the source's edit list hides (AAC's 1,024 samples, AC-3's and
// E-AC-3's 256), which go into an MP4 audio file, ".m4a", that keeps it.
QString delayKeepingAudioFileExtension(const QString &codecName);

// --- Argument groups ---------------------------------------------------------

ExportCommandPlan makeStructuredPlan(const SegmentExportSettings &settings, const VideoInfo *videoInfo,
                                     const QString &sourceAudioCodec, bool isPreview,
                                     std::optional<HardwareEngine> forcedEngine = std::nullopt,
                                     bool forceSoftware = false);

QStringList metadataArgs(bool preserveMetadata, bool faststart);
// Scale then fps, joined with ","; empty when neither applies.
QString videoFilter(const SegmentExportSettings &settings, const VideoInfo *videoInfo);
QString scaleFilter(qint64 size, bool isPortrait);
// "%.3f" without trailing zeros or point: 29.97 → "29.97", 30 → "30". Empty
// for a value that is not finite.
QString formatFPS(double fps);
std::optional<qint64> keyframeValue(const SegmentExportSettings &settings, const VideoInfo *videoInfo);
std::optional<HardwareEngineSetting> selectedHardwareSetting(const SegmentExportSettings &settings,
                                                             ResolvedVideoCodec codec, const VideoInfo *videoInfo);
// 51 − quality/2 rounded half away from zero, quality clamped to 1…100 first.
qint64 hardwareQuantizer(qint64 quality);
// Mbit/s → kbit/s, rounded half away from zero, at least 1.
qint64 bitrateKbps(double mbps);
QStringList softwareRateControlArgs(const SegmentExportSettings &settings, ResolvedVideoCodec codec);
QStringList hardwareRateControlArgs(ResolvedVideoCodec codec, HardwareEngine engine,
                                    const HardwareEngineSetting &setting);
QStringList softwareEncoderArgs(ResolvedVideoCodec codec, const SegmentExportSettings &settings,
                                const SourcePixelFormat &source, bool isPreview = false);
QStringList hardwareEncoderArgs(ResolvedVideoCodec codec, HardwareEngine engine, const SegmentExportSettings &settings,
                                const SourcePixelFormat &source, bool isPreview = false);
QStringList audioArgs(const SegmentExportSettings &settings, ExportFormat container, const QString &sourceAudioCodec,
                      bool isPreview);
QString softwarePixelFormat(const SourcePixelFormat &source, ResolvedVideoCodec codec);
QString proResVideoToolboxProfile(ProResProfile profile);
// 0…63 for AV1, 0…51 otherwise.
qint64 clampedCRF(qint64 crf, ResolvedVideoCodec codec);
qint64 clampedAV1Speed(qint64 speed);

// The render device and the filters that hand frames to the VA-API encoders.
inline constexpr const char *vaapiDevice = "/dev/dri/renderD128";
inline constexpr const char *vaapiUploadFilter = "format=nv12,hwupload";
// The pixel formats libx264/libx265 keep from an 8-bit limited-range 4:2:0 source.
const QStringList &preservedSoftwarePixelFormats();

// --- Settings from presets, normalisation, snapshots -------------------------

// Master, audio and proxy only; none for the other types.
std::optional<SegmentExportSettings> buildPresetExportParams(ExportType type, const VideoInfo *videoInfo);
// None for an id outside the catalogue. Snapshots (incomplete) when a source is given.
std::optional<SegmentExportSettings> buildBuiltInPresetExportParams(const QString &presetID,
                                                                    const VideoInfo *videoInfo);
SegmentExportSettings userPresetToSegmentExportSettings(const UserExportPreset &preset, const VideoInfo *videoInfo,
                                                        bool includeSnapshot);
// Normalisation before use or storage (raw settings are returned unchanged).
SegmentExportSettings rebuild(const SegmentExportSettings &settings, const VideoInfo *videoInfo);
// Attaches snapshots made now (to the second) unless the type is master, audio or proxy.
SegmentExportSettings stampSnapshots(const SegmentExportSettings &settings, const VideoInfo &videoInfo,
                                     const QString &sourceAudioCodec, bool isComplete,
                                     const QDateTime &now = QDateTime::currentDateTimeUtc());
ResolvedExportSnapshots makeResolvedSnapshots(const SegmentExportSettings &settings, const VideoInfo *videoInfo,
                                              const QString &sourceAudioCodec, bool isComplete,
                                              const QDateTime &createdAt);

// --- Plan of one segment -----------------------------------------------------

// A given snapshot path wins; otherwise by execution mode (local engine only):
// structured → built plan, snapshot → the selected path, anything else none.
std::optional<ExportCommandPlan> makePlan(const SegmentExportSettings &settings, const VideoInfo *videoInfo,
                                          const QString &sourceAudioCodec, bool isPreview,
                                          const std::optional<ResolvedPathSnapshot> &snapshotPath = std::nullopt);

} // namespace ExportParamsBuilder
