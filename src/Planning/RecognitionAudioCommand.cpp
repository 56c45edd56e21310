/*
 * Builds two argument lists for ffmpeg and runs nothing itself: one writes a compressed sound
 * file, either encoded anew or copied, the other decodes sound to bare samples. Both leave out the
 * picture and overwrite an existing output without asking.
 */
#include "Planning/RecognitionAudioCommand.h"

#include <QFileInfo>

namespace RecognitionAudioCommand {

QStringList fileArguments(const QString &videoPath, const QString &outputPath, Format format)
{
    QStringList args{QStringLiteral("-y"), QStringLiteral("-i"), videoPath, QStringLiteral("-vn")};
    // Only this branch uses the bit rate: 32 becomes "32k".
    if (format.kind == Format::Kind::mp3) {
        args << QStringLiteral("-ac") << QStringLiteral("1") << QStringLiteral("-ar") << QStringLiteral("16000")
             << QStringLiteral("-b:a") << QString::number(format.bitrateKbps) + QLatin1Char('k')
             << QStringLiteral("-c:a") << QStringLiteral("libmp3lame") << QStringLiteral("-f") << QStringLiteral("mp3");
    } else {
        // A copy cannot be resampled or mixed down, so rate and channels stay the source's. For a
        // name not ending in "m4a", ffmpeg picks the format from the extension.
        args << QStringLiteral("-c:a") << QStringLiteral("copy");
        // An MP4 audio file keeps the encoder delay in its edit list. ffmpeg's
        // M4A writer refuses E-AC-3; its MP4 writer takes every codec such a
        // file is made for.
        if (QFileInfo(outputPath).suffix().compare(QLatin1String("m4a"), Qt::CaseInsensitive) == 0)
            args << QStringLiteral("-f") << QStringLiteral("mp4");
    }
    args << outputPath;
    return args;
}

QStringList samplesArguments(const QString &audioPath, const QString &samplesPath, int sampleRate)
{
    return {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-i"),           audioPath,                   QStringLiteral("-vn"),
            QStringLiteral("-ac"),          QStringLiteral("1"),         QStringLiteral("-ar"),
            QString::number(sampleRate),    QStringLiteral("-f"),        QStringLiteral("s16le"),
            QStringLiteral("-acodec"),      QStringLiteral("pcm_s16le"), QStringLiteral("-y"),
            samplesPath};
}

} // namespace RecognitionAudioCommand
