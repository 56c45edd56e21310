#pragma once

#include <QFile>
#include <QString>

#include <functional>
#include <optional>

// Reads a RIFF/WAVE file of integer PCM (8, 16, 24, 32 bits) or IEEE float (32,
// 64 bits) in blocks, so a long file never has to fit in memory. The header is
// parsed chunk by chunk ("fmt " before "data"; LIST and any other chunk skipped).
// A "data" chunk that claims more bytes than the file holds (a truncated file, or
// a streamed header with an unset size) is read up to the end of the file.
class WavFileReader
{
public:
    struct Format {
        int formatTag = 0;       // 1 integer PCM, 3 IEEE float
        int channels = 0;
        double sampleRate = 0;
        int bitsPerSample = 0;
        int blockAlign = 0;      // bytes per frame
        qint64 dataOffset = 0;   // first byte of the samples
        qint64 frameCount = 0;   // whole frames available
    };

    // Opens and reads the header; false with `errorString()` on failure.
    bool open(const QString &path);
    const Format &format() const { return m_format; }
    QString errorString() const { return m_error; }

    // Frames / sample rate; none when the file is not a readable WAV.
    static std::optional<double> duration(const QString &path);

    // Calls `consume(samples, count)` with the first channel of consecutive blocks
    // of frames, converted to floats in −1...1. Returns the frames delivered; false
    // in `ok` (with `errorString()`) when reading fails before the end.
    qint64 readFirstChannel(const std::function<void(const float *, qint64)> &consume, bool *ok,
                            qint64 framesPerBlock = 65536);

private:
    QFile m_file;
    Format m_format;
    QString m_error;
};
