#include "Planning/ProxyCommand.h"

#include "Models/Export/ResolvedVideoCodec.h"
#include "Planning/ExportParamsBuilder.h"

namespace ProxyCommand {

namespace {
// A proxy is at most 720 high and never larger than its source: a smaller
// source keeps its height (made even, as 4:2:0 needs), the width follows.
const QString proxyScale = QStringLiteral("scale=-2:'min(720,trunc(ih/2)*2)'");
} // namespace

QStringList arguments(const QString &sourcePath, const QString &temporaryPath, bool hardware)
{
    QStringList arguments{QStringLiteral("-y"), QStringLiteral("-noautorotate"), QStringLiteral("-i"), sourcePath};
    if (hardware) {
        // VA-API encodes surfaces in video memory: the scaled frames are uploaded
        // as NV12, so there is no -pix_fmt on this path.
        arguments << QStringLiteral("-vf")
                  << proxyScale + QLatin1Char(',') + QString::fromLatin1(ExportParamsBuilder::vaapiUploadFilter)
                  << QStringLiteral("-vaapi_device") << QString::fromLatin1(ExportParamsBuilder::vaapiDevice)
                  << QStringLiteral("-c:v") << ExportParamsBuilder::hardwareEncoderName(ResolvedVideoCodec::h264)
                  << QStringLiteral("-b:v") << QStringLiteral("2500k") << QStringLiteral("-profile:v")
                  << QStringLiteral("high");
    } else {
        arguments << QStringLiteral("-vf") << proxyScale << QStringLiteral("-c:v")
                  << QStringLiteral("libx264") << QStringLiteral("-crf") << QStringLiteral("28")
                  << QStringLiteral("-preset") << QStringLiteral("ultrafast") << QStringLiteral("-profile:v")
                  << QStringLiteral("high") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    }
    arguments << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("160k")
              << QStringLiteral("-movflags") << QStringLiteral("+faststart") << QStringLiteral("-nostats")
              << QStringLiteral("-progress") << QStringLiteral("pipe:2") << QStringLiteral("-f")
              << QStringLiteral("mp4") << temporaryPath;
    return arguments;
}

QStringList progressParams()
{
    return {QStringLiteral("-vf"), proxyScale};
}

} // namespace ProxyCommand
