/*
 * Builds an output's file name from the parts it carries: video and audio names take their time of
 * day from the same shift of the recording's start and leave the joining to ExportFileNaming.
 */
#include "Planning/ExportOutputName.h"

#include "Foundation/TimeUtils.h"
#include "Planning/ExportParamsBuilder.h"

QString ExportOutputName::timeOfDay() const
{
    return TimeUtils::formatTimeString(TimeUtils::calculateActualTime(creationTime, start));
}

ExportFileNaming::FileName ExportOutputName::video(ExportFormat container) const
{
    return ExportFileNaming::plannedVideoFileName(namePrefix, timeOfDay(), outputNumber, customName,
                                                  ExportFileNaming::containerExtension(container));
}

ExportFileNaming::FileName ExportOutputName::audio(const QString &audioCodec) const
{
    // The audio name takes the number ready-made: output 3 gives "-3", none gives an empty suffix.
    const QString suffix = outputNumber ? QLatin1Char('-') + QString::number(*outputNumber) : QString();
    return ExportFileNaming::plannedAudioFileName(namePrefix, timeOfDay(), suffix, customName,
                                                  audioExtension(audioCodec));
}

QString ExportOutputName::audioExtension(const QString &audioCodec)
{
    return audioCodec.isEmpty() ? QStringLiteral(".audio") : ExportParamsBuilder::audioFileExtension(audioCodec);
}
