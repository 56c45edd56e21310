/*
 * Supplies export tests with real media, a way to consume an export's event stream, and
 * independent checks of the files that come out. Source clips are encoded by ffmpeg once per
 * process into a shared temporary directory, and tests work on copies of them. Draining a stream
 * turns its events and its ending, whether normal, failed or cancelled, into one outcome that can
 * be queried afterwards. Output is examined with ffprobe and by walking the box structure of the
 * file. The remaining helpers build tool locations and settings, including a scripted ffmpeg in
 * place of the real one.
 */
#include "support/CutServiceTestSupport.h"

#include "Foundation/CancellationError.h"
#include "Planning/ExportParamsBuilder.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <ctime>
#include <memory>

namespace CutServiceTestSupport {

namespace {

// Created on first use and removed when the process exits, so the clips in it outlive single
// tests.
QTemporaryDir &mediaDirectory()
{
    static QTemporaryDir directory;
    return directory;
}

// The target path goes last, where ffmpeg expects its output. Returns an empty string if the
// encoding fails; the clip functions keep that result in a static, so it is not tried again.
QString makeOnce(const QString &fileName, const QStringList &arguments)
{
    const QString path = mediaDirectory().filePath(fileName);
    if (!QFile::exists(path) && !TestMedia::ffmpeg(arguments + QStringList{path}, 300000))
        return {};
    return path;
}

quint32 bigEndian32(const char *bytes)
{
    // Read as unsigned because plain char may be signed, and a byte of 0x80 or more would then
    // spread its sign over the higher bits. The bytes 00 00 01 00 give 256.
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

} // namespace

const QString &hdClip()
{
    // Sets the process to UTC, so that local times worked out by the C library do not depend on
    // the machine. It stands outside the static and so applies on every call.
    qputenv("TZ", "UTC");
    ::tzset();
    // At 25 frames per second, a group size of 25 puts a keyframe at least once a second, about
    // 300 frames in all over the 12 seconds.
    static const QString path = makeOnce(
        QStringLiteral("clip.mp4"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=size=1920x1080:rate=25:duration=12"), QStringLiteral("-f"), QStringLiteral("lavfi"),
         QStringLiteral("-i"),
         // Noise rather than a tone: the AAC encoder then spends the bit rate it is given.
         QStringLiteral("anoisesrc=color=pink:amplitude=0.3:sample_rate=48000:duration=12"),
         QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
         QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
         QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("192k"),
         QStringLiteral("-metadata"), QStringLiteral("creation_time=") + QString::fromLatin1(clipCreationTime),
         QStringLiteral("-shortest")});
    return path;
}

// Has only a video input, so probe leaves the audio fields of this clip empty.
const QString &silentClip()
{
    static const QString path = makeOnce(
        QStringLiteral("silent.mp4"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=size=320x240:rate=25:duration=1"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
         QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
    return path;
}

QString copyClip(const QString &source, const QString &directory, const QString &fileName)
{
    const QString target = directory + QLatin1Char('/') + fileName;
    // An empty source means that the clip could not be encoded. QFile::copy does not overwrite, so
    // a name already used in the directory also ends here.
    if (source.isEmpty() || !QFile::copy(source, target)) {
        ADD_FAILURE() << "cannot copy " << source.toStdString() << " to " << target.toStdString();
        return {};
    }
    return target;
}

QList<ExportProgressState> StreamOutcome::progress() const
{
    QList<ExportProgressState> result;
    for (const ExportEvent &event : events) {
        if (const ExportProgressState *state = event.progressState())
            result.append(*state);
    }
    return result;
}

// Returns the first such event. The pointer leads into the events of this outcome, so it must not
// be used once they change or the outcome is gone.
const QList<PreparedExportSettings> *StreamOutcome::prepared() const
{
    for (const ExportEvent &event : events) {
        if (const auto *settings = event.preparedSettings())
            return settings;
    }
    return nullptr;
}

const ExportResult *StreamOutcome::completed() const
{
    // Searched from the back, so the last result counts if there are several. The pointer has the
    // same lifetime as the events.
    for (auto it = events.crbegin(); it != events.crend(); ++it) {
        if (const ExportResult *result = it->result())
            return result;
    }
    return nullptr;
}

int StreamOutcome::count(ExportEvent::Kind kind) const
{
    int n = 0;
    for (const ExportEvent &event : events)
        n += event.kind() == kind ? 1 : 0;
    return n;
}

// Reads the stream to its end and keeps the events that came before an error or a cancellation.
// Any other standard exception fails the test but still returns the outcome.
QCoro::Task<StreamOutcome> drain(QCoro::AsyncGenerator<ExportEvent> stream,
                                 std::function<void(const ExportEvent &)> onEach)
{
    StreamOutcome outcome;
    try {
        auto it = co_await stream.begin();
        while (it != stream.end()) {
            outcome.events.append(*it);
            // Called after the event is stored and before the stream is asked for the next one, so
            // a test can act, for instance cancel, at an exact point.
            if (onEach)
                onEach(*it);
            co_await ++it;
        }
    } catch (const KadrelError &error) {
        outcome.error = error;
    } catch (const CancellationError &) {
        outcome.cancelled = true;
    } catch (const std::exception &error) {
        ADD_FAILURE() << "unexpected exception: " << error.what();
    }
    co_return outcome;
}

// Gives nothing if ffprobe cannot start, takes over 60 seconds or reports an error. Where a file
// has several streams of a kind, the first one with a codec name is described.
std::optional<MediaFacts> probe(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
                   QStringLiteral("json"), QStringLiteral("-show_format"), QStringLiteral("-show_streams"), path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return std::nullopt;
    const QJsonObject root = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    MediaFacts facts;
    // ffprobe writes durations and bit rates as JSON strings but width and height as numbers,
    // hence the different conversions. A missing value becomes 0.
    facts.duration = root.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    for (const QJsonValue &value : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QStringLiteral("codec_type")).toString();
        if (type == QLatin1String("video") && facts.videoCodec.isEmpty()) {
            facts.videoCodec = stream.value(QStringLiteral("codec_name")).toString();
            facts.width = stream.value(QStringLiteral("width")).toInt();
            facts.height = stream.value(QStringLiteral("height")).toInt();
        } else if (type == QLatin1String("audio") && facts.audioCodec.isEmpty()) {
            facts.audioCodec = stream.value(QStringLiteral("codec_name")).toString();
            facts.audioBitRate = stream.value(QStringLiteral("bit_rate")).toString().toLongLong();
        }
    }
    return facts;
}

// Lists the box types in file order without descending into them, which shows for example whether
// moov comes before mdat. An unreadable file gives an empty list.
QStringList topLevelBoxes(const QString &path)
{
    QFile file(path);
    QStringList boxes;
    if (!file.open(QIODevice::ReadOnly))
        return boxes;
    qint64 offset = 0;
    const qint64 size = file.size();
    while (offset + 8 <= size) {
        file.seek(offset);
        // Sixteen bytes cover the long form of the header; near the end of the file fewer may come
        // back, and eight are enough for the short form.
        const QByteArray header = file.read(16);
        if (header.size() < 8)
            break;
        // The size includes the header itself: a first box of 32 bytes puts the next one at offset
        // 32. A size of 1 means that a 64-bit size follows the type, and 0 means that the box runs
        // to the end of the file.
        quint64 boxSize = bigEndian32(header.constData());
        boxes.append(QString::fromLatin1(header.mid(4, 4)));
        if (boxSize == 1 && header.size() == 16)
            boxSize = (quint64(bigEndian32(header.constData() + 8)) << 32) | bigEndian32(header.constData() + 12);
        else if (boxSize == 0)
            break;
        // A smaller size cannot cover its own header, and a size of 0 here would keep the loop at
        // the same offset forever.
        if (boxSize < 8)
            break;
        offset += qint64(boxSize);
    }
    return boxes;
}

QString realFFmpeg()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

ToolLocator systemTools()
{
    return ToolLocator(realFFmpeg(), QStandardPaths::findExecutable(QStringLiteral("ffprobe")), std::nullopt,
                       ToolSource::systemPath);
}

// Only ffmpeg is replaced by the script; ffprobe stays the installed one, so media can still be
// inspected for real.
ToolLocator scriptedFFmpeg(const QString &directory, const QString &body)
{
    const QString script = TestMedia::writeScript(directory + QStringLiteral("/ffmpeg"), body);
    return ToolLocator(script, systemTools().ffprobeURL(), std::nullopt, ToolSource::systemPath);
}

SegmentExportSettings masterSettings()
{
    // Dereferenced without a check, so this relies on master settings being available without any
    // video information.
    return *ExportParamsBuilder::buildPresetExportParams(ExportType::master, nullptr);
}

CutService::HardwareProbe noHardware()
{
    // Answers no for whatever it is asked, which keeps tests independent of the machine's
    // hardware. The lambda captures nothing, so its coroutine cannot outlive captured state.
    return [](QString) -> QCoro::Task<bool> { co_return false; };
}

} // namespace CutServiceTestSupport
