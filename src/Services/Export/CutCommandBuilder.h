#pragma once

#include "Models/Export/ResolvedVideoCodec.h"

#include <QString>
#include <QStringList>

// The ffmpeg command lines of the export runner other than a segment's video
// output (ExportOutputCommand): the audio copy and the 720p proxy. Pure.
// Numbers are written with "." whatever the locale, and every path is one
// argument of its own.
namespace CutCommandBuilder {

// The audio stream copied unchanged into `outputPath`; "-ss" only for a start
// above 0, "-t" only when the end lies after the start.
QStringList audioExtractionArguments(const QString &sourcePath, double startTime, double endTime,
                                     const QString &outputPath);

// What the progress records of an audio copy and of a proxy name as their
// arguments.
QStringList audioProgressParams();
QStringList proxyProgressParams();

// H.264 720 pixels high (a lower source keeps its height: a proxy is never
// larger than its source) with AAC 160k, index first, as mp4 into `temporaryPath`,
// which is replaced (it exists already: OutputTemporary). Hardware: the local
// VA-API encoder at 2500k; software: libx264 CRF 28 ultrafast.
QStringList proxyArguments(const QString &sourcePath, const QString &temporaryPath, bool hardware);

// The local hardware encoder of a codec ("h264_vaapi", "hevc_vaapi"); empty
// where this platform has none (AV1, ProRes).
QString hardwareEncoderName(ResolvedVideoCodec codec);

} // namespace CutCommandBuilder
