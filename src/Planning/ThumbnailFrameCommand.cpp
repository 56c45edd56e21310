/*
 * Builds the argument list for one ffmpeg run that seeks to a time, scales a single frame and
 * writes it to a pipe.
 */
#include "Planning/ThumbnailFrameCommand.h"

#include <QFileInfo>

namespace ThumbnailFrameCommand {

QStringList arguments(const QString &path, double seconds, int maxSide)
{
    // With maxSide 160, a 1920x1080 frame gets a 160x160 box and comes out as 160x90.
    const QString side = QString::number(maxSide);
    // Fit into the box without enlarging; ffmpeg applies the file's rotation before this filter.
    const QString scale = QStringLiteral("scale=w='min(%1,iw)':h='min(%1,ih)':force_original_aspect_ratio=decrease")
                              .arg(side);
    // Placing -ss before -i makes ffmpeg seek in the input instead of decoding and discarding
    // everything up to that time. The capital V skips attached pictures such as cover art.
    return {QStringLiteral("-nostdin"),
            QStringLiteral("-hide_banner"),
            QStringLiteral("-loglevel"),
            QStringLiteral("error"),
            QStringLiteral("-ss"),
            QString::number(seconds, 'f', 3),
            QStringLiteral("-i"),
            QFileInfo(path).absoluteFilePath(),
            QStringLiteral("-map"),
            QStringLiteral("0:V:0"),
            QStringLiteral("-frames:v"),
            QStringLiteral("1"),
            QStringLiteral("-vf"),
            scale,
            QStringLiteral("-pix_fmt"),
            QStringLiteral("rgb24"),
            QStringLiteral("-f"),
            QStringLiteral("image2pipe"),
            QStringLiteral("-c:v"),
            QStringLiteral("ppm"),
            QStringLiteral("pipe:1")};
}

} // namespace ThumbnailFrameCommand
