#pragma once

#include <QString>
#include <QStringList>

// The ffmpeg commands that write a video's sound for speech recognition: the
// file a recognition service is sent (a mono 16 kHz MP3 at a given bit rate,
// or the source stream copied as it is), and the raw samples the recogniser on
// this machine (pocketsphinx) reads. Pure; every path is one argument of its own.
namespace RecognitionAudioCommand {

// How the file sent for recognition is written.
struct Format {
    enum class Kind { mp3, source };
    Kind kind = Kind::mp3;
    int bitrateKbps = 32;
    static Format mp3(int bitrateKbps) { return {Kind::mp3, bitrateKbps}; }
    static Format source() { return {Kind::source, 0}; }
};

// ffmpeg's arguments (without the program and "-nostdin") for the file sent
// for recognition, into `outputPath`: an output named ".m4a" is written as
// MP4, whose edit list keeps the encoder delay a bare stream would lose.
QStringList fileArguments(const QString &videoPath, const QString &outputPath, Format format);

// The sound of `audioPath` as mono signed 16-bit samples at `sampleRate`, raw
// (no header), into `samplesPath`; only errors on ffmpeg's own output.
QStringList samplesArguments(const QString &audioPath, const QString &samplesPath, int sampleRate);

} // namespace RecognitionAudioCommand
