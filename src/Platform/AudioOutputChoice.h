#pragma once

#include <QProcessEnvironment>
#include <QString>

// Which audio output the player asks libmpv for, decided once per process.
// Where nothing could play sound (no sound server socket, no ALSA playback
// device, no ALSA or JACK configuration), libmpv would try PipeWire, PulseAudio,
// ALSA, JACK and SDL on every file it opens before falling back to its null
// output; the player then asks for the null output straight away. Wherever
// any of those is present, libmpv keeps its own choice.
namespace AudioOutputChoice {

// "null" when no sound output can exist; empty for libmpv's own choice.
// `root` stands for "/" (tests point it at a folder of their own).
QString mpvAudioOutput(const QProcessEnvironment &environment, const QString &root = QStringLiteral("/"));

// The choice for this process, made on the first call.
QString forThisProcess();

} // namespace AudioOutputChoice
