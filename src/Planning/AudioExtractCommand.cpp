/*
 * Assembles the ffmpeg arguments in the order ffmpeg needs: the input, the stream options from
 * progressParams, the optional range, then the output path. The range options follow "-i", so
 * ffmpeg applies them to the output, not to the opening of the input.
 */
#include "Planning/AudioExtractCommand.h"

#include "Planning/ExportOutputCommand.h"

namespace AudioExtractCommand {

QStringList arguments(const QString &sourcePath, double startTime, double endTime, const QString &outputPath,
                      std::optional<qint64> readableBytes)
{
    QStringList arguments{QStringLiteral("-y"),        QStringLiteral("-noautorotate"), QStringLiteral("-i"),
                          ExportOutputCommand::input(sourcePath, readableBytes),                  QStringLiteral("-nostats"),      QStringLiteral("-progress"),
                          QStringLiteral("pipe:2")};
    arguments += progressParams();
    if (startTime > 0)
        arguments << QStringLiteral("-ss") << ExportOutputCommand::formatSeconds(startTime);
    // "-t" takes a length, not an end time: a range from 10 to 25 passes 15.
    if (endTime - startTime > 0)
        arguments << QStringLiteral("-t") << ExportOutputCommand::formatSeconds(endTime - startTime);
    arguments << outputPath;
    return arguments;
}

QStringList progressParams()
{
    return {QStringLiteral("-vn"), QStringLiteral("-acodec"), QStringLiteral("copy")};
}

} // namespace AudioExtractCommand
