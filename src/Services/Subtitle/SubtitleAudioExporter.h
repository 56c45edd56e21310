#pragma once

#include "Foundation/CancellationToken.h"
#include "Planning/RecognitionAudioCommand.h"

#include <QCoroTask>
#include <QString>

class FFmpegRunner;

// Writes a video's audio into a separate file for speech recognition: a mono
// 16 kHz MP3 at a given bit rate, or the source stream copied as it is (an
// output named ".m4a" is written as MP4, whose edit list keeps the encoder
// delay a bare stream would lose), by the command RecognitionAudioCommand
// works out.
//
// ffmpeg writes into a hidden temporary beside the output (OutputTemporary),
// which replaces the output only after a complete run: a cancelled, killed or
// failed export never leaves a truncated file under the output's name (nor
// replaces an earlier complete one); quitting removes the temporary, and the
// next start removes one a killed run left.
class SubtitleAudioExporter
{
public:
    using ExportMode = RecognitionAudioCommand::Format;

    explicit SubtitleAudioExporter(const FFmpegRunner &runner) : m_runner(runner) {}

    // Throws KadrelError::fileIOFailed when the folder cannot be made or the file
    // not moved into place, KadrelError::exportFailed when ffmpeg fails or writes
    // nothing, CancellationError when `token` is cancelled.
    QCoro::Task<void> exportAudio(QString videoPath, QString outputPath, ExportMode mode,
                                  CancellationToken token = CancellationToken::none()) const;

private:
    const FFmpegRunner &m_runner;
};
