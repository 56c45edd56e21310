#pragma once

#include "Models/Export/SegmentExportSettings.h"

#include <QString>
#include <QStringList>

// The ffmpeg command that makes a video's proxy, the light copy the player
// shows in its place: H.264 720 pixels high (a lower source keeps its height:
// a proxy is never larger than its source) with AAC 160k, index first, as
// MP4. Pure; every path is one argument of its own.
namespace ProxyCommand {

// Written into `temporaryPath`, which is replaced (it exists already:
// OutputTemporary). Hardware: the local VA-API encoder at 2500k; software:
// libx264 CRF 28 ultrafast.
QStringList arguments(const QString &sourcePath, const QString &temporaryPath, bool hardware);

// The same command's encoder settings as the progress window shows them
// (type, format, encoder, rate, preset): read from what `arguments` writes,
// never from the export defaults.
SegmentExportSettings settings(bool hardware);

// What the progress records of a proxy name as its arguments: the command's
// video and audio arguments.
QStringList progressParams(bool hardware);

} // namespace ProxyCommand
