/*
 * Runs ffmpeg and ffprobe as child processes and turns what they print into values a test can
 * compare. The functions that parse standard output go through toolOutput, which records a test
 * failure and hands back nothing when the tool fails, so they then return an empty result instead
 * of stopping the test. decodeErrors runs its own process because it needs standard error. Picture
 * times and sound spans are both measured from firstTimestamp, which puts them on one clock.
 */
#include "support/MediaCheck.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>
#include <cstring>

namespace MediaCheck {

namespace {

// Output that is not a number converts to 0, so the times taken from such a file stay as ffprobe
// gives them.
double firstTimestamp(const QString &path)
{
    return toolOutput(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=start_time", "-of",
                                                  "csv=p=0", path})
        .trimmed()
        .toDouble();
}

QString audioStream(int audioIndex)
{
    return QStringLiteral("a:%1").arg(audioIndex);
}

} // namespace

QByteArray toolOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that cannot start, or still runs after two minutes, makes waitForFinished return
    // false. The exit code means something only after a normal exit, so that is tested first.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(QLatin1Char(' ')).toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

QList<QByteArray> pictures(const QString &path)
{
    QList<QByteArray> sums;
    for (const QByteArray &line :
         toolOutput("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-map", "0:v:0", "-f", "framemd5", "-"})
             .split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        sums.append(line.split(',').last().trimmed());
    }
    return sums;
}

QString decodeErrors(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  {"-nostdin", "-v", "error", "-i", path, "-map", "0:v:0", "-f", "null", "-"});
    // The exit code is not tested: if ffmpeg ends with an error, its messages are still the
    // answer. The text returned on failure is not empty, so it cannot pass for a clean decode.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "ffmpeg could not decode " << path.toStdString();
        return QStringLiteral("not decoded");
    }
    return QString::fromUtf8(process.readAllStandardError()).trimmed();
}

QList<double> pictureTimes(const QString &path)
{
    const double start = firstTimestamp(path);
    QList<double> times;
    for (const QByteArray &line : toolOutput("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                         "frame=best_effort_timestamp_time", "-of", "csv=p=0", path})
                                      .split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        bool known = false;
        const double time = line.split(',').first().trimmed().toDouble(&known);
        // A picture without a time keeps its place in the list as NaN; dropping it would shift the
        // index of the ones after it.
        times.append(known ? time - start : qQNaN());
    }
    return times;
}

std::string describe(const QList<QByteArray> &shown, const QList<QByteArray> &source)
{
    std::string text;
    // -2 means that no run is open. It cannot be -1, which indexOf gives for a picture the source
    // lacks.
    int runStart = -2;
    int previous = -2;
    const auto close = [&] {
        if (runStart == -2)
            return;
        text += (text.empty() ? "" : " ") + std::to_string(runStart);
        if (previous != runStart)
            text += "-" + std::to_string(previous);
    };
    // Pictures 0, 1, 2, 5 open a run at 0, stretch it to 2, then close it and open another at 5,
    // giving "0-2 5". A checksum that the source holds twice is numbered by its first place.
    for (const QByteArray &sum : shown) {
        const int frame = int(source.indexOf(sum));
        // The test for a negative frame matters at the start, where previous + 1 is -1 and an
        // unknown picture would otherwise extend a run that was never opened.
        if (frame == previous + 1 && frame >= 0) {
            previous = frame;
            continue;
        }
        close();
        runStart = previous = frame;
    }
    close();
    return text;
}

std::vector<float> sound(const QString &path, int audioIndex)
{
    // ffmpeg counts every input from its first timestamp; the resampler fills
    // the time before the sound's first sample with silence.
    const QByteArray pcm = toolOutput(
        "ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-map", "0:" + audioStream(audioIndex), "-af",
                   "aresample=async=1:first_pts=0", "-ac", "1", "-ar", QString::number(soundRate), "-f", "f32le", "-"});
    // Only whole samples are counted, so the copy stays within the output; a failed tool gives an
    // empty vector. The bytes are taken as they are, which needs a host with 32-bit little-endian
    // floats.
    std::vector<float> samples(std::size_t(pcm.size()) / sizeof(float));
    std::memcpy(samples.data(), pcm.constData(), samples.size() * sizeof(float));
    return samples;
}

std::optional<SoundSpan> soundSpan(const QString &path, int audioIndex)
{
    const double start = firstTimestamp(path);
    std::optional<SoundSpan> span;
    for (const QByteArray &line :
         toolOutput("ffprobe", {"-v", "error", "-select_streams", audioStream(audioIndex), "-show_entries",
                                "frame=pts_time,pkt_duration_time", "-of", "csv=p=0", path})
             .split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() < 2 || fields.at(0).isEmpty())
            continue;
        const double at = fields.at(0).toDouble() - start;
        const double end = at + fields.at(1).toDouble();
        // Starting from the first frame's own times and not from 0 matters for late sound: a
        // stream running from 0.5 s would otherwise seem to start at 0.
        if (!span)
            span = SoundSpan{at, end};
        span->start = std::min(span->start, at);
        span->end = std::max(span->end, end);
    }
    return span;
}

std::optional<double> soundShift(const std::vector<float> &written, const std::vector<float> &source, double from,
                                 double guess, double range)
{
    // The window is 9600 samples. With the default range of 0.05 s, reach is 2400, so up to 4801
    // shifts are scored.
    const qint64 length = soundRate / 5;
    const qint64 begin = qint64(std::lround(from * soundRate));
    const qint64 centre = qint64(std::lround(guess * soundRate));
    const qint64 reach = qint64(std::lround(range * soundRate));
    if (begin < 0 || begin + length > qint64(written.size()))
        return std::nullopt;
    std::optional<qint64> best;
    double bestScore = 0;
    for (qint64 shift = centre - reach; shift <= centre + reach; ++shift) {
        if (begin + shift < 0 || begin + shift + length > qint64(source.size()))
            continue;
        double score = 0;
        for (qint64 i = 0; i < length; ++i)
            score += double(written[std::size_t(begin + i)]) * double(source[std::size_t(begin + shift + i)]);
        // The first shift that fits is taken whatever its score, since a sum of products can be
        // negative. Equal scores keep the smaller shift.
        if (!best || score > bestScore) {
            best = shift;
            bestScore = score;
        }
    }
    if (!best)
        return std::nullopt;
    return double(*best) / soundRate;
}

QList<Stream> streams(const QString &path)
{
    const QJsonObject root = QJsonDocument::fromJson(
                                 toolOutput("ffprobe", {"-v", "error", "-print_format", "json", "-show_streams", path}))
                                 .object();
    QList<Stream> out;
    for (const QJsonValue &value : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        const QJsonObject tags = stream.value(QStringLiteral("tags")).toObject();
        const QJsonObject disposition = stream.value(QStringLiteral("disposition")).toObject();
        // Absent keys read as empty strings, 0 or false, so a stream without tags still gets an
        // entry.
        Stream s;
        s.index = stream.value(QStringLiteral("index")).toInt();
        s.type = stream.value(QStringLiteral("codec_type")).toString();
        s.codec = stream.value(QStringLiteral("codec_name")).toString();
        s.language = tags.value(QStringLiteral("language")).toString();
        s.title = tags.value(QStringLiteral("title")).toString();
        s.handlerName = tags.value(QStringLiteral("handler_name")).toString();
        s.isDefault = disposition.value(QStringLiteral("default")).toInt() == 1;
        s.isForced = disposition.value(QStringLiteral("forced")).toInt() == 1;
        s.isAttachedPicture = disposition.value(QStringLiteral("attached_pic")).toInt() == 1;
        out.append(s);
    }
    return out;
}

QString subtitleText(const QString &path, int subtitleIndex)
{
    return QString::fromUtf8(toolOutput("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-map",
                                                   QStringLiteral("0:s:%1").arg(subtitleIndex), "-f", "srt", "-"}));
}

} // namespace MediaCheck
