/*
 * Stores a frame index as one binary file and gives it back only if nothing about it has changed.
 * The layout is magic, version, key, preroll, jump, frame times, keyframe times and a SHA-256
 * digest of all that precedes it. Reading checks in the order size, digest, prefix and values, and
 * any mismatch gives no index instead of an error. encode and decode must agree on field order,
 * widths and stream settings, so a change in one needs the same change in the other and a new
 * version.
 */
#include "Services/Video/FrameIndexCache.h"

#include "Foundation/AppLog.h"
#include "Foundation/JsonFileWriter.h"
#include "Services/ProjectRepository.h"
#include "Services/Video/MetadataService.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <cmath>

namespace FrameIndexCache {

namespace {

constexpr char magic[] = "KDRLFIDX";
// Raised whenever what follows the magic changes: an older file is then read
// again from the video.
constexpr quint32 version = 1;
// More frames than any recording holds (a day at 240 fps): a count past it
// is damage, not a list to allocate.
constexpr quint32 mostFrames = 24u * 3600 * 240;

QByteArray digestOf(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// Both encode and decode build the key's bytes here, which lets decode compare them as a plain
// prefix. stamp.exists is not among them; read tests it on its own.
void writeKey(QDataStream &out, const Key &key)
{
    out << key.stamp.device << key.stamp.inode << key.stamp.size << key.stamp.modifiedNs << key.stamp.changedNs
        << qint32(key.videoStream) << qint32(key.audioStream) << quint8(key.seeksWithoutIndex ? 1 : 0);
}

void writeTimes(QDataStream &out, const QList<double> &times)
{
    out << quint32(times.size());
    for (const double time : times)
        out << time;
}

std::optional<QList<double>> readTimes(QDataStream &in)
{
    quint32 count = 0;
    in >> count;
    // Tested before memory is reserved: a count of 1000 needs 8000 more bytes in the stream, and a
    // larger count than the rest can hold is refused.
    if (in.status() != QDataStream::Ok || count > mostFrames || qint64(count) * 8 > in.device()->bytesAvailable())
        return std::nullopt;
    QList<double> times;
    times.reserve(count);
    for (quint32 n = 0; n < count; ++n) {
        double time = 0;
        in >> time;
        if (!std::isfinite(time))
            return std::nullopt;
        times.append(time);
    }
    // A read past the end only shows in the stream's status, so it is asked once more after the
    // loop.
    return in.status() == QDataStream::Ok ? std::optional<QList<double>>(std::move(times)) : std::nullopt;
}

JsonFileWriter::Options cacheWriting()
{
    JsonFileWriter::Options options;
    options.ownFolder = true;
    // A cache lost to a power cut is read again from the video.
    options.flushToDisk = false;
    return options;
}

} // namespace

QString path(const QString &videoPath)
{
    // Made absolute first, so that a relative and an absolute spelling of one video lead to the
    // same file.
    const QString video = QFileInfo(videoPath).absoluteFilePath();
    return MetadataService::sidecarPath(video, ProjectRepository::dataDirectory(video), QStringLiteral("-frames.bin"));
}

QByteArray encode(const Key &key, const VideoFrameIndex &index)
{
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out.setByteOrder(QDataStream::LittleEndian);
        out.setFloatingPointPrecision(QDataStream::DoublePrecision);
        // sizeof counts the terminating null, which is left out: 8 bytes are written.
        out.writeRawData(magic, sizeof magic - 1);
        out << version;
        writeKey(out, key);
        out << index.seekPreroll();
        const std::optional<VideoFrameIndex::Jump> &jump = index.jump();
        // All three fields are written even without a jump, as 0, 0.0 and -1, so the lists that
        // follow start at a fixed distance from the key.
        out << quint8(jump ? 1 : 0) << (jump ? jump->at : 0.0) << (jump ? jump->bytePosition : qint64(-1));
        writeTimes(out, index.times());
        writeTimes(out, index.keyframes());
    }
    return body + digestOf(body);
}

std::optional<VideoFrameIndex> decode(const QByteArray &bytes, const Key &key)
{
    const qsizetype digestSize = QCryptographicHash::hashLength(QCryptographicHash::Sha256);
    // At least 9 + 32 = 41 bytes, which keeps the length of the body below from going negative. It
    // is only a lower bound; a file that is still too short fails in the later reads.
    if (bytes.size() < qsizetype(sizeof magic) + digestSize)
        return std::nullopt;
    const QByteArrayView body = QByteArrayView(bytes).first(bytes.size() - digestSize);
    if (!bytes.startsWith(QByteArrayView(magic, sizeof magic - 1)) || digestOf(body) != bytes.last(digestSize))
        return std::nullopt;
    // The whole file is as it was written: what it holds is read on the
    // magic, the version and the key.
    QByteArray expected;
    {
        // The same settings as in encode, or an intact file would not match this prefix.
        QDataStream out(&expected, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out.setByteOrder(QDataStream::LittleEndian);
        out.writeRawData(magic, sizeof magic - 1);
        out << version;
        writeKey(out, key);
    }
    if (!body.startsWith(expected))
        return std::nullopt;
    // An own copy of what follows the prefix; the stream reads from it, so it has to outlive the
    // stream.
    QByteArray rest = body.sliced(expected.size()).toByteArray();
    QDataStream in(&rest, QIODevice::ReadOnly);
    in.setVersion(QDataStream::Qt_6_0);
    in.setByteOrder(QDataStream::LittleEndian);
    in.setFloatingPointPrecision(QDataStream::DoublePrecision);
    double preroll = 0;
    quint8 jumped = 0;
    double jumpAt = 0;
    qint64 jumpBytes = -1;
    in >> preroll >> jumped >> jumpAt >> jumpBytes;
    // encode writes only 0 or 1 for the jump mark, so a higher value is refused.
    if (in.status() != QDataStream::Ok || !std::isfinite(preroll) || !std::isfinite(jumpAt) || jumped > 1)
        return std::nullopt;
    std::optional<QList<double>> times = readTimes(in);
    if (!times)
        return std::nullopt;
    std::optional<QList<double>> keyframes = readTimes(in);
    // Bytes left over after the second list mean another layout, and the file is refused.
    if (!keyframes || !in.atEnd())
        return std::nullopt;
    std::optional<VideoFrameIndex::Jump> jump;
    if (jumped)
        jump = VideoFrameIndex::Jump{jumpAt, jumpBytes};
    VideoFrameIndex index(std::move(*times), jump, preroll, std::move(*keyframes));
    return index.isEmpty() ? std::nullopt : std::optional<VideoFrameIndex>(std::move(index));
}

std::optional<VideoFrameIndex> read(const QString &videoPath, const Key &key)
{
    // A video that is not there has no state an index could be matched with.
    if (!key.stamp.exists)
        return std::nullopt;
    QFile file(path(videoPath));
    // The kept index of the longest recordings is a few megabytes; a file
    // far larger is no index of ours.
    constexpr qint64 largest = qint64(mostFrames) * 16 + 4096;
    // 16 bytes a frame allow for a time and a keyframe entry each, about 332 MB in all; the size
    // is tested before the whole file is read into memory.
    if (!QFileInfo(file).isFile() || file.size() > largest || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decode(file.readAll(), key);
}

bool write(const QString &videoPath, const Key &key, const VideoFrameIndex &index)
{
    const QString target = path(videoPath);
    // Succeeds too when the folder is already there.
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    try {
        // A failed write is logged and reported as false, so the caller can go on with the index
        // it has in memory.
        JsonFileWriter::writeBytes(target, encode(key, index), cacheWriting());
    } catch (const JsonWriteError &error) {
        qCWarning(AppLog::video).noquote() << "frame index not kept:" << error.message();
        return false;
    }
    return true;
}

} // namespace FrameIndexCache
