/*
 * Builds only the arguments; the program's name and running it are left to the caller.
 */
#include "Planning/WaveformAudioCommand.h"

namespace WaveformAudioCommand {

QStringList arguments(const QString &videoPath, const QString &outputPath)
{
    // -y keeps ffmpeg from asking before it overwrites the output.
    return {QStringLiteral("-y"),  QStringLiteral("-i"),  videoPath,
            QStringLiteral("-vn"), QStringLiteral("-ac"), QStringLiteral("1"),
            QStringLiteral("-ar"), QStringLiteral("16000"), QStringLiteral("-c:a"),
            QStringLiteral("pcm_s16le"), outputPath};
}

} // namespace WaveformAudioCommand
