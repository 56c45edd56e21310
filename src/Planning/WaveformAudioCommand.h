#pragma once

#include <QString>
#include <QStringList>

// The ffmpeg command that writes a video's sound for the waveform strip: mono,
// 16 kHz, 16-bit PCM WAV, which the waveform is then read from. Pure; every
// path is one argument of its own.
namespace WaveformAudioCommand {

// Into `outputPath`, replaced if it exists.
QStringList arguments(const QString &videoPath, const QString &outputPath);

} // namespace WaveformAudioCommand
