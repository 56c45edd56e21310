#pragma once

#include <QString>
#include <QStringList>

// The ffmpeg commands that tell whether a video encoder works here: the list
// of the encoders the installed ffmpeg was built with, and a test encode of
// one black 128x72 frame from a synthetic source to the null output. Pure.
namespace EncoderProbeCommand {

// "-hide_banner -encoders": the listing, on standard output.
QStringList listArguments();

// The test encode with `encoderName` ("h264_vaapi", "hevc_nvenc", …); a
// VA-API encoder encodes through `vaapiDevice`, its frames uploaded as NV12.
QStringList testEncodeArguments(const QString &encoderName, const QString &vaapiDevice);

// Whether the encoder is a VA-API one, which needs the render device.
bool isVaapiEncoder(const QString &encoderName);

} // namespace EncoderProbeCommand
