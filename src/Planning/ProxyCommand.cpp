#include "Planning/ProxyCommand.h"

#include "Models/Export/ResolvedVideoCodec.h"
#include "Planning/ExportParamsBuilder.h"

namespace ProxyCommand {

namespace {
// A proxy is at most 720 high and never larger than its source: a smaller
// source keeps its height (made even, as 4:2:0 needs), the width follows.
const QString proxyScale = QStringLiteral("scale=-2:'min(720,trunc(ih/2)*2)'");

// The encoder's settings, read both by the command and by what the progress
// window says of it.
constexpr qint64 softwareCrf = 28;
constexpr EncoderPreset softwarePreset = EncoderPreset::ultrafast;
constexpr double hardwareMegabits = 2.5;

QString kilobits(double megabits)
{
    return QString::number(qRound64(megabits * 1000.0)) + QLatin1Char('k');
}

// The video and audio arguments, between the input and the output's own.
QStringList encoding(bool hardware)
{
    QStringList arguments;
    if (hardware) {
        // VA-API encodes surfaces in video memory: the scaled frames are uploaded
        // as NV12, so there is no -pix_fmt on this path.
        arguments << QStringLiteral("-vf")
                  << proxyScale + QLatin1Char(',') + QString::fromLatin1(ExportParamsBuilder::vaapiUploadFilter)
                  << QStringLiteral("-vaapi_device") << QString::fromLatin1(ExportParamsBuilder::vaapiDevice)
                  << QStringLiteral("-c:v") << ExportParamsBuilder::hardwareEncoderName(ResolvedVideoCodec::h264)
                  << QStringLiteral("-b:v") << kilobits(hardwareMegabits) << QStringLiteral("-profile:v")
                  << QStringLiteral("high");
    } else {
        arguments << QStringLiteral("-vf") << proxyScale << QStringLiteral("-c:v") << QStringLiteral("libx264")
                  << QStringLiteral("-crf") << QString::number(softwareCrf) << QStringLiteral("-preset")
                  << rawValue(softwarePreset) << QStringLiteral("-profile:v") << QStringLiteral("high")
                  << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    }
    arguments << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("160k");
    return arguments;
}
} // namespace

QStringList arguments(const QString &sourcePath, const QString &temporaryPath, bool hardware)
{
    QStringList arguments{QStringLiteral("-y"), QStringLiteral("-noautorotate"), QStringLiteral("-i"), sourcePath};
    arguments << encoding(hardware);
    arguments << QStringLiteral("-movflags") << QStringLiteral("+faststart") << QStringLiteral("-nostats")
              << QStringLiteral("-progress") << QStringLiteral("pipe:2") << QStringLiteral("-f")
              << QStringLiteral("mp4") << temporaryPath;
    return arguments;
}

SegmentExportSettings settings(bool hardware)
{
    SegmentExportSettings s;
    s.type = ExportType::proxy;
    s.format = ExportFormat::mp4;
    s.codec = ExportCodec::h264;
    s.faststart = true;
    s.useHardwareEncoder = hardware;
    if (hardware) {
        s.engine = HardwareEngines::local;
        HardwareEngineSetting engine;
        engine.engine = HardwareEngines::local;
        engine.mode = HardwareControlMode::bitrate;
        engine.bitrateMbps = hardwareMegabits;
        s.hardwareEngines = {engine};
    } else {
        s.rateControlMode = RateControlMode::crf;
        s.crf = softwareCrf;
        s.preset = softwarePreset;
    }
    return s;
}

QStringList progressParams(bool hardware)
{
    return encoding(hardware);
}

} // namespace ProxyCommand
