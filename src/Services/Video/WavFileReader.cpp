/*
 * Walks the chunks of a RIFF/WAVE file to find its sample format and data range, then streams the
 * first channel as floats. open() must succeed before readFirstChannel() delivers anything: it
 * leaves the file open and fills m_format, from which the reading loop takes its offset and
 * stride. A failed open leaves frameCount at 0, so a later read returns no frames. The text of the
 * last failure stays in m_error.
 */
#include "Services/Video/WavFileReader.h"

#include <QtEndian>

#include <cstring>
#include <vector>

namespace {

quint16 le16(const uchar *p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 le32(const uchar *p)
{
    return qFromLittleEndian<quint32>(p);
}

// The pairs of tag and depth that readFirstChannel() can convert. Its final else branches rely on
// this list, so a format added here needs a conversion there.
bool supported(int tag, int bits)
{
    if (tag == 1)
        return bits == 8 || bits == 16 || bits == 24 || bits == 32;
    if (tag == 3)
        return bits == 32 || bits == 64;
    return false;
}

} // namespace

bool WavFileReader::open(const QString &path)
{
    m_format = {};
    // QFile takes a new name only while closed; closing first lets one reader open several files
    // in turn.
    m_file.close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_error = m_file.errorString();
        return false;
    }
    const qint64 fileSize = m_file.size();
    uchar riff[12];
    if (m_file.read(reinterpret_cast<char *>(riff), 12) != 12 || std::memcmp(riff, "RIFF", 4) != 0
        || std::memcmp(riff + 8, "WAVE", 4) != 0) {
        m_error = QStringLiteral("not a RIFF/WAVE file");
        return false;
    }

    bool haveFormat = false;
    // The position is 64-bit, so adding a 32-bit chunk size cannot wrap. A chunk at 36 with size
    // 25 has its body at 44, and the next one starts at 44 + 25 + 1 = 70.
    qint64 pos = 12;
    while (pos + 8 <= fileSize) {
        uchar header[8];
        if (!m_file.seek(pos) || m_file.read(reinterpret_cast<char *>(header), 8) != 8)
            break;
        const quint32 size = le32(header + 4);
        const qint64 body = pos + 8;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (size < 16 || body + 16 > fileSize) {
                m_error = QStringLiteral("malformed format chunk");
                return false;
            }
            // Zero-filled because a plain chunk brings just 16 bytes; the sub-format tag at offset
            // 24 is used only when at least 26 bytes were read.
            uchar fmt[40] = {};
            const qint64 want = std::min<qint64>(size, 40);
            if (m_file.read(reinterpret_cast<char *>(fmt), want) != want) {
                m_error = QStringLiteral("malformed format chunk");
                return false;
            }
            m_format.formatTag = le16(fmt);
            m_format.channels = le16(fmt + 2);
            m_format.sampleRate = le32(fmt + 4);
            m_format.blockAlign = le16(fmt + 12);
            m_format.bitsPerSample = le16(fmt + 14);
            // WAVE_FORMAT_EXTENSIBLE names the real format in its sub-format GUID.
            if (m_format.formatTag == 0xFFFE && want >= 26)
                m_format.formatTag = le16(fmt + 24);
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!haveFormat) {
                m_error = QStringLiteral("data chunk before the format chunk");
                return false;
            }
            // A frame may be wider than its samples but not narrower: 24-bit stereo needs a
            // blockAlign of at least 6. The check also rules out a blockAlign of 0, by which the
            // frame counts are divided.
            const int bytesPerSample = m_format.bitsPerSample / 8;
            if (!supported(m_format.formatTag, m_format.bitsPerSample) || m_format.channels < 1
                || m_format.sampleRate <= 0 || m_format.blockAlign < m_format.channels * bytesPerSample) {
                m_error = QStringLiteral("unsupported sample format");
                return false;
            }
            const qint64 available = fileSize - body;
            qint64 bytes = size;
            // 0 and 0xFFFFFFFF mark a header that was never finalised.
            if (size == 0 || size == 0xFFFFFFFFu || bytes > available)
                bytes = available;
            m_format.dataOffset = body;
            // Only whole frames count: 32001 bytes of 16-bit mono give 16000 frames.
            m_format.frameCount = std::max<qint64>(0, bytes) / m_format.blockAlign;
            m_error.clear();
            return true;
        }
        // Chunks are padded to an even size.
        pos = body + qint64(size) + (size & 1u);
    }
    m_error = haveFormat ? QStringLiteral("no data chunk") : QStringLiteral("no format chunk");
    return false;
}

// Reads the chunk headers but no samples: 480000 frames at 48000 Hz give 10 s.
std::optional<double> WavFileReader::duration(const QString &path)
{
    WavFileReader reader;
    if (!reader.open(path) || reader.format().sampleRate <= 0)
        return std::nullopt;
    return double(reader.format().frameCount) / reader.format().sampleRate;
}

// The buffer handed to the callback is overwritten by the next block, so the callback must use or
// copy it before returning. An unopened or empty file returns 0 with `ok` still true.
qint64 WavFileReader::readFirstChannel(const std::function<void(const float *, qint64)> &consume, bool *ok,
                                       qint64 framesPerBlock)
{
    *ok = true;
    const Format f = m_format;
    if (!m_file.isOpen() || f.frameCount < 1)
        return 0;
    if (!m_file.seek(f.dataOffset)) {
        *ok = false;
        m_error = m_file.errorString();
        return 0;
    }
    framesPerBlock = std::max<qint64>(1, framesPerBlock);
    std::vector<char> raw(size_t(framesPerBlock * f.blockAlign));
    std::vector<float> samples(static_cast<size_t>(framesPerBlock));
    const int bytesPerSample = f.bitsPerSample / 8;
    qint64 delivered = 0;
    while (delivered < f.frameCount) {
        // The last block may be shorter: 100000 frames in blocks of 65536 are read as 65536 and
        // 34464.
        const qint64 frames = std::min(framesPerBlock, f.frameCount - delivered);
        const qint64 want = frames * f.blockAlign;
        const qint64 got = m_file.read(raw.data(), want);
        if (got < 0) {
            *ok = false;
            m_error = m_file.errorString();
            break;
        }
        // A frame cut off by the end of the file is dropped.
        const qint64 whole = got / f.blockAlign;
        const auto *p = reinterpret_cast<const uchar *>(raw.data());
        float *out = samples.data();
        // 16-bit samples get a loop without a format test per sample; −32768 becomes −1 and 16384
        // becomes 0.5.
        if (f.formatTag == 1 && bytesPerSample == 2) {
            for (qint64 i = 0; i < whole; ++i)
                out[i] = float(qint16(le16(p + i * f.blockAlign))) * (1.0f / 32768.0f);
        } else {
            for (qint64 i = 0; i < whole; ++i) {
                const uchar *s = p + i * f.blockAlign;
                float v = 0;
                if (f.formatTag == 3) {
                    if (bytesPerSample == 4) {
                        const quint32 bits = le32(s);
                        std::memcpy(&v, &bits, 4);
                    } else {
                        const quint64 bits = qFromLittleEndian<quint64>(s);
                        double d;
                        std::memcpy(&d, &bits, 8);
                        v = float(d);
                    }
                } else if (bytesPerSample == 1) {
                    // 8-bit PCM is unsigned with its middle at 128: 0 becomes −1, 128 becomes 0.
                    v = (float(s[0]) - 128.0f) * (1.0f / 128.0f);
                } else if (bytesPerSample == 3) {
                    // The three bytes go into the top of a 32-bit word, so the shift back down
                    // extends the sign: 00 00 80 becomes −8388608, which scales to −1.
                    const qint32 x = qint32((quint32(s[0]) << 8) | (quint32(s[1]) << 16) | (quint32(s[2]) << 24)) >> 8;
                    v = float(x) * (1.0f / 8388608.0f);
                } else {
                    // Scaled in double, since a float cannot hold all 32 bits; rounding happens
                    // once, at the end.
                    v = float(double(qint32(le32(s))) * (1.0 / 2147483648.0));
                }
                out[i] = v;
            }
        }
        if (whole > 0)
            consume(out, whole);
        delivered += whole;
        if (got < want) // the file ended early
            break;
    }
    return delivered;
}
