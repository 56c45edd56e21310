/*
 * Builds the ffmpeg arguments for listing encoders and for trying one out. The position of options
 * matters: the VA-API device is set up before the input is named, while filter, codec and pixel
 * format stand between the input and the output they apply to. The encoder's name alone decides
 * which of these are added.
 */
#include "Planning/EncoderProbeCommand.h"

#include "Planning/ExportParamsBuilder.h"

namespace EncoderProbeCommand {

QStringList listArguments()
{
    return {QStringLiteral("-hide_banner"), QStringLiteral("-encoders")};
}

QStringList testEncodeArguments(const QString &encoderName, const QString &vaapiDevice)
{
    QStringList arguments{QStringLiteral("-hide_banner")};
    if (isVaapiEncoder(encoderName))
        arguments << QStringLiteral("-vaapi_device") << vaapiDevice;
    arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
              << QStringLiteral("color=c=black:s=128x72:d=0.1") << QStringLiteral("-frames:v") << QStringLiteral("1");
    // VA-API encoders take frames in video memory: upload them as NV12.
    if (isVaapiEncoder(encoderName))
        arguments << QStringLiteral("-vf") << QString::fromLatin1(ExportParamsBuilder::vaapiUploadFilter);
    arguments << QStringLiteral("-c:v") << encoderName << QStringLiteral("-b:v") << QStringLiteral("100k");
    // After the upload a VA-API frame lies in video memory, so a software pixel format is
    // requested only for the other encoders.
    if (!isVaapiEncoder(encoderName))
        arguments << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    arguments << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-");
    return arguments;
}

bool isVaapiEncoder(const QString &encoderName)
{
    return encoderName.endsWith(QLatin1String("_vaapi"));
}

} // namespace EncoderProbeCommand
