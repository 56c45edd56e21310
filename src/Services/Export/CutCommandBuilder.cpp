/*
 * Builds ffmpeg argument lists as plain strings; nothing here starts a process or checks a path.
 * One list copies the audio of a time range out of a source, the other encodes a small H.264/AAC
 * proxy in software or through VA-API. Both overwrite their output and send machine-readable
 * progress to stderr. The functions share no mutable state, so they can be called in any order.
 */
#include "Services/Export/CutCommandBuilder.h"

#include "Planning/ExportOutputCommand.h"
#include "Planning/ExportParamsBuilder.h"

namespace CutCommandBuilder {

namespace {
// A proxy is at most 720 high and never larger than its source: a smaller
// source keeps its height (made even, as 4:2:0 needs), the width follows.
const QString proxyScale = QStringLiteral("scale=-2:'min(720,trunc(ih/2)*2)'");
} // namespace

QStringList audioExtractionArguments(const QString &sourcePath, double startTime, double endTime,
                                     const QString &outputPath)
{
    // -progress pipe:2 writes key=value lines to stderr, and -nostats keeps the usual status line
    // from mixing with them.
    QStringList arguments{QStringLiteral("-y"),        QStringLiteral("-noautorotate"), QStringLiteral("-i"),
                          sourcePath,                  QStringLiteral("-nostats"),      QStringLiteral("-progress"),
                          QStringLiteral("pipe:2")};
    arguments += audioProgressParams();
    // Placed after -i, -ss applies to the output: ffmpeg reads from the beginning and drops what
    // precedes the start.
    if (startTime > 0)
        arguments << QStringLiteral("-ss") << ExportOutputCommand::formatSeconds(startTime);
    // -t takes a duration, not an end position: 10 to 25 gives -ss 10 and -t 15. An empty or
    // reversed range omits it, so the copy runs to the end of the source.
    if (endTime - startTime > 0)
        arguments << QStringLiteral("-t") << ExportOutputCommand::formatSeconds(endTime - startTime);
    arguments << outputPath;
    return arguments;
}

QStringList audioProgressParams()
{
    return {QStringLiteral("-vn"), QStringLiteral("-acodec"), QStringLiteral("copy")};
}

QStringList proxyProgressParams()
{
    return {QStringLiteral("-vf"), proxyScale};
}

QStringList proxyArguments(const QString &sourcePath, const QString &temporaryPath, bool hardware)
{
    QStringList arguments{QStringLiteral("-y"), QStringLiteral("-noautorotate"), QStringLiteral("-i"), sourcePath};
    // Scaling runs on frames in system memory, so it must precede the upload in the chain. The
    // quotes in proxyScale keep the comma inside min() from splitting the filter.
    if (hardware) {
        // VA-API encodes surfaces in video memory: the scaled frames are uploaded
        // as NV12, so there is no -pix_fmt on this path.
        arguments << QStringLiteral("-vf")
                  << proxyScale + QLatin1Char(',') + QString::fromLatin1(ExportParamsBuilder::vaapiUploadFilter)
                  << QStringLiteral("-vaapi_device") << QString::fromLatin1(ExportParamsBuilder::vaapiDevice)
                  << QStringLiteral("-c:v") << hardwareEncoderName(ResolvedVideoCodec::h264) << QStringLiteral("-b:v")
                  << QStringLiteral("2500k") << QStringLiteral("-profile:v") << QStringLiteral("high");
    } else {
        // The high profile takes only 8-bit 4:2:0, so yuv420p converts sources in other formats.
        arguments << QStringLiteral("-vf") << proxyScale << QStringLiteral("-c:v")
                  << QStringLiteral("libx264") << QStringLiteral("-crf") << QStringLiteral("28")
                  << QStringLiteral("-preset") << QStringLiteral("ultrafast") << QStringLiteral("-profile:v")
                  << QStringLiteral("high") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    }
    // The explicit mp4 format frees the temporary path from needing a matching extension.
    arguments << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("160k")
              << QStringLiteral("-movflags") << QStringLiteral("+faststart") << QStringLiteral("-nostats")
              << QStringLiteral("-progress") << QStringLiteral("pipe:2") << QStringLiteral("-f")
              << QStringLiteral("mp4") << temporaryPath;
    return arguments;
}

QString hardwareEncoderName(ResolvedVideoCodec codec)
{
    switch (codec) {
    case ResolvedVideoCodec::h264: return QStringLiteral("h264_vaapi");
    case ResolvedVideoCodec::hevc: return QStringLiteral("hevc_vaapi");
    // No name is given for these codecs; callers must check for an empty string before passing it
    // to -c:v.
    case ResolvedVideoCodec::av1:
    case ResolvedVideoCodec::prores: return {};
    }
    return {};
}

} // namespace CutCommandBuilder
