/*
 * Makes the media files and fake tools that tests work on, by running ffmpeg and, for damaged
 * files, by patching bytes of its output. The clip makers assemble arguments and leave running and
 * error reporting to one shared runner. A crafted index starts as a real one-frame file whose
 * tables are rewritten in place before the file is grown to match. Failures are recorded with
 * ADD_FAILURE, which does not end the test, so callers have to look at the result.
 */
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

namespace TestMedia {

bool ffmpeg(const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.setProgram(QStringLiteral("ffmpeg"));
    process.setArguments(QStringList{QStringLiteral("-y"), QStringLiteral("-hide_banner"),
                                     QStringLiteral("-loglevel"), QStringLiteral("error")}
                         + arguments);
    process.start();
    // waitForFinished also returns false when the program could not be started, so a machine
    // without ffmpeg ends up here too. The exit code means something only after a normal exit,
    // hence the order of the checks.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg failed: " << arguments.join(QLatin1Char(' ')).toStdString() << "\n"
                      << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

bool makeClip(const QString &path, double seconds, const QString &size)
{
    const QString duration = QString::number(seconds, 'f', 3);
    return ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("testsrc2=size=%1:rate=25:duration=%2").arg(size, duration),
                   QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("sine=frequency=440:sample_rate=48000:duration=") + duration,
                   QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                   QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                   QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest"), path});
}

bool makeLongClip(const QString &path, double seconds, const QString &filter)
{
    const QString duration = QString::number(seconds, 'f', 3);
    QString picture = QStringLiteral("testsrc2=size=64x36:rate=10:duration=") + duration;
    // The filter becomes the next link of the same lavfi chain, as in
    // "...duration=60.000,hue=h=90".
    if (!filter.isEmpty())
        picture += QLatin1Char(',') + filter;
    return ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), picture, QStringLiteral("-f"),
                   QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("sine=frequency=440:sample_rate=48000:duration=") + duration, QStringLiteral("-c:v"),
                   QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                   QStringLiteral("-bf"), QStringLiteral("2"), QStringLiteral("-g"), QStringLiteral("50"),
                   QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                   QStringLiteral("-b:a"), QStringLiteral("32k"), QStringLiteral("-shortest"), path});
}

bool overwriteInIndex(const QString &path, const char *type, qint64 offset, quint32 value)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    const qsizetype moov = bytes.lastIndexOf("moov");
    const qsizetype box = moov < 0 ? -1 : bytes.indexOf(type, moov);
    // The match is at the type's letters, which follow a four-byte size, so a real box cannot be
    // found below 4; the -1 of a missing one fails the same check.
    if (box < 4) {
        ADD_FAILURE() << "no " << type << " box in " << path.toStdString();
        return false;
    }
    const char field[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    // Offset 0 is the first byte after the type's letters, where these tables keep version and
    // flags; their first own field is at 4.
    return file.seek(box + 4 + offset) && file.write(field, 4) == 4;
}

bool claimSamples(const QString &path, quint32 samples, quint32 sampleSize)
{
    // At 25 fps, 0.04 s is one frame. With faststart the index comes before the media data, so
    // growing the file's end later extends the media and not the index.
    if (!ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x64:rate=25:duration=0.04", "-frames:v", "1", "-c:v",
                 "libx264", "-bf", "0", "-pix_fmt", "yuv420p", "-movflags", "+faststart", path}))
        return false;
    // A size for every sample, one run of times, one run of samples in the
    // file's one chunk (whose offset stays where the frame's data starts).
    if (!overwriteInIndex(path, "stsz", 4, sampleSize) || !overwriteInIndex(path, "stsz", 8, samples)
        || !overwriteInIndex(path, "stts", 4, 1) || !overwriteInIndex(path, "stts", 8, samples)
        || !overwriteInIndex(path, "stsc", 4, 1) || !overwriteInIndex(path, "stsc", 12, samples))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    const qsizetype mdat = bytes.indexOf("mdat", bytes.lastIndexOf("moov"));
    if (mdat < 4) {
        ADD_FAILURE() << "no media data in " << path.toStdString();
        return false;
    }
    // A size of 0: the media data runs to the end of the file.
    const char toEnd[4] = {0, 0, 0, 0};
    // The size field sits just before the letters and the data just after them. One factor is
    // widened to 64 bits before multiplying: 70000 samples of 70000 bytes make 4,900,000,000, more
    // than 32 bits hold.
    return file.seek(mdat - 4) && file.write(toEnd, 4) == 4
        && file.resize(qint64(mdat) + 4 + qint64(samples) * sampleSize);
}

QString writeScript(const QString &path, const QString &body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return {};
    }
    file.write("#!/bin/sh\n");
    file.write(body.toUtf8());
    file.close();
    // Set after closing, when the buffered text has been written out; without the execute bit the
    // script could not be started as a program.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

} // namespace TestMedia
