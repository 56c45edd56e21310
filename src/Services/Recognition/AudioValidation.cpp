/*
 * Decides whether an audio file may be uploaded, from its size, extension, first bytes and stated
 * duration. validateForUpload runs its checks in a fixed order and returns the first failure, so a
 * file both too large and too long is reported as too large. It opens the file only through
 * fileLooksValid, after the size and extension checks have passed.
 */
#include "Services/Recognition/AudioValidation.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace {

QString lowerExtension(const QString &filePath)
{
    return QFileInfo(filePath).suffix().toLower();
}

} // namespace

namespace AudioValidation {

const QSet<QString> &supportedExtensions()
{
    static const QSet<QString> extensions{QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("ogg"),
                                          QStringLiteral("raw"), QStringLiteral("pcm")};
    return extensions;
}

Issue validateForUpload(const QString &filePath, double durationSeconds, qint64 maxDurationMs, qint64 maxBytes)
{
    const QFileInfo info(filePath);
    if (!info.exists() || info.isDir())
        return Issue::missingFile;
    if (info.size() < 1)
        return Issue::emptyFile;
    if (maxBytes > 0 && info.size() > maxBytes)
        return Issue::tooLarge;
    if (!isSupportedAudioPath(filePath) || !fileLooksValid(filePath))
        return Issue::invalidFormat;
    if (durationSeconds > 0 && maxDurationMs > 0) {
        // With a limit of 1000 ms, 1.0004 s rounds to 1000 and passes, while 1.0006 s rounds to
        // 1001 and fails. The range test must stay before the cast, since converting an infinite
        // or too large double to qint64 is undefined.
        const double ms = std::round(durationSeconds * 1000.0); // halves away from zero
        // An infinite or absurd duration is simply too long.
        if (!std::isfinite(ms) || ms >= double(std::numeric_limits<qint64>::max()))
            return Issue::tooLong;
        if (static_cast<qint64>(ms) > maxDurationMs)
            return Issue::tooLong;
    }
    return Issue::valid;
}

bool isSupportedAudioPath(const QString &filePath)
{
    return supportedExtensions().contains(lowerExtension(filePath));
}

bool fileLooksValid(const QString &filePath)
{
    // Only regular files: opening a FIFO that happens to be named x.wav would block.
    if (!QFileInfo(filePath).isFile())
        return false;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Twelve bytes cover the longest signature: RIFF, a four-byte size, WAVE. A short file yields
    // fewer, so the signature branches check the length first.
    const QByteArray head = file.read(12);
    if (head.isEmpty())
        return false;
    const QString extension = lowerExtension(filePath);
    const auto byteAt = [&head](int i) { return static_cast<unsigned char>(head.at(i)); };
    if (extension == QLatin1String("wav"))
        return head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
    if (extension == QLatin1String("ogg"))
        return head.size() >= 4 && head.startsWith("OggS");
    if (extension == QLatin1String("raw") || extension == QLatin1String("pcm"))
        return true;
    if (extension == QLatin1String("mp3")) {
        if (head.size() >= 3 && head.startsWith("ID3"))
            return true;
        // The first eleven bits must be set: FF FB passes, FF D8 does not.
        return head.size() >= 2 && byteAt(0) == 0xFF && byteAt(1) >= 0xE0;
    }
    return false;
}

} // namespace AudioValidation
