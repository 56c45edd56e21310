#include "Services/Export/ExportOutputCheck.h"

#include "Foundation/AppLog.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nPlatformKeys.h"
#include "Localization/L10nRuntime.h"
#include "Services/Export/WrittenOutput.h"
#include "Services/MovBoxes.h"
#include "Services/Video/MovVideoTrack.h"

#include <QFileInfo>

#include <cmath>

namespace ExportOutputCheck {

namespace {

using namespace MovBoxes;

QString seconds(double value)
{
    return QString::number(value, 'f', 2);
}

std::optional<QString> lacksStreams(const QString &name, int held, int planned)
{
    return L10nRuntime::text(L10nPlatformKeys::Export::lacksStreams,
                             {name, QString::number(held), QString::number(planned)});
}

// How far a copied sound may run off its segment: it begins and ends on
// whole packets of the source (a few hundredths of a second each), and a
// long one may lack the odd packet the source lacks.
double soundAllowance(double length)
{
    return 0.2 + length * 0.01;
}

std::optional<QString> soundShortfall(const QString &name, const Expected &expected, const DecodedSound &sound)
{
    if (sound.errors) {
        qCWarning(AppLog::exportLog).noquote() << QStringLiteral("输出的声音解码出错: %1").arg(name);
        return L10nRuntime::text(L10nKeys::Reason::soundDecodesWithErrors, {name});
    }
    const double off = sound.length - expected.soundLength;
    if (off > soundAllowance(expected.soundLength)
        || (!expected.soundMayEndEarly && -off > soundAllowance(expected.soundLength))) {
        qCWarning(AppLog::exportLog).noquote()
            << QStringLiteral("输出的声音长度不符: %1 %2/%3").arg(name).arg(sound.length).arg(expected.soundLength);
        return L10nRuntime::text(L10nPlatformKeys::Export::tooShort,
                                 {name, seconds(sound.length), seconds(expected.soundLength)});
    }
    return std::nullopt;
}

// What the index of a file that is not empty says of it, when it is no
// sound judged by its decoding.
std::optional<QString> indexShortfall(const WrittenOutput &output, const QString &name, const Expected &expected)
{
    const int planned = std::max(expected.video, 0) + std::max(expected.audio, 0) + std::max(expected.subtitle, 0);
    // An MP4/MOV without its index (ffmpeg could not write the end of the
    // file, and said so only on its standard error) holds none of them.
    if (!output.movie()) {
        if (planned > 0 && output.beginsAsMovie()) {
            qCWarning(AppLog::exportLog).noquote() << QStringLiteral("输出没有可读的索引: %1").arg(name);
            return lacksStreams(name, 0, planned);
        }
        return std::nullopt;
    }
    const Movie *movie = &*output.movie();
    const QList<Box> top = children(movie->moov, 0, movie->moov.size());
    if (top.size() != 1 || top.first().type != "moov" || child(movie->moov, top.first(), "mvex"))
        return std::nullopt;

    int video = 0;
    int audio = 0;
    int subtitle = 0;
    for (const Box &trak : children(movie->moov, top.first().content, top.first().end)) {
        if (trak.type != "trak")
            continue;
        const QByteArray handler = handlerType(movie->moov, trak);
        if (handler == "vide")
            ++video;
        else if (handler == "soun")
            ++audio;
        else if (handler == "sbtl" || handler == "text" || handler == "subt")
            ++subtitle;
    }
    if (video < expected.video || audio < expected.audio || subtitle < expected.subtitle) {
        qCWarning(AppLog::exportLog).noquote() << QStringLiteral("输出缺少流: %1 视频 %2/%3 音频 %4/%5 字幕 %6/%7")
                                                      .arg(name)
                                                      .arg(video)
                                                      .arg(expected.video)
                                                      .arg(audio)
                                                      .arg(expected.audio)
                                                      .arg(subtitle)
                                                      .arg(expected.subtitle);
        return lacksStreams(name,
                            std::min(video, std::max(expected.video, 0)) + std::min(audio, std::max(expected.audio, 0))
                                + std::min(subtitle, std::max(expected.subtitle, 0)),
                            planned);
    }

    const std::optional<MovVideoTrack> track = output.videoTrack(0);
    if (!track) {
        // Cut short before its first whole picture, the track holds nothing
        // to read; its index still says it was cut.
        if (MovVideoTrack::indexReachesPastEnd(movie->moov, output.size())) {
            qCWarning(AppLog::exportLog).noquote() << QStringLiteral("输出短于其索引: %1").arg(name);
            return L10nRuntime::text(L10nPlatformKeys::Export::cutShort, {name});
        }
        return std::nullopt;
    }
    // An index written in front is whole before the samples are: a file cut
    // short behind it lists samples it lacks, which nothing can show.
    if (track->isCutShort()) {
        qCWarning(AppLog::exportLog).noquote() << QStringLiteral("输出短于其索引: %1").arg(name);
        return L10nRuntime::text(L10nPlatformKeys::Export::cutShort, {name});
    }
    const VideoFrameIndex frames = track->frameIndex();
    if (expected.frames && frames.size() != *expected.frames) {
        qCWarning(AppLog::exportLog).noquote()
            << QStringLiteral("输出帧数不符: %1 %2/%3").arg(name).arg(frames.size()).arg(*expected.frames);
        return L10nRuntime::text(L10nPlatformKeys::Export::framesDiffer,
                                 {name, QString::number(frames.size()), QString::number(*expected.frames)});
    }
    if (expected.length > 0 && expected.video > 0) {
        const double shown = frames.isEmpty() ? 0 : frames.lastFrame() - frames.timeOf(0) + expected.frameDuration;
        if (shown < expected.length - 1.5 * expected.frameDuration - 0.01)
            return L10nRuntime::text(L10nPlatformKeys::Export::tooShort,
                                     {name, seconds(shown), seconds(expected.length)});
    }
    return std::nullopt;
}

std::optional<QString> emptyOutput(const QString &name)
{
    qCWarning(AppLog::exportLog).noquote() << QStringLiteral("输出为空: %1").arg(name);
    return L10nRuntime::text(L10nKeys::Reason::outputEmpty, {name});
}

// Every output is judged here, whichever way it was read, by each check in
// turn: a check added here holds for every output, video or sound alone.
// `size` is none for a file that is not there at all; `index` reads what
// the index checks look at, only when they are reached (an output judged by
// its sound is not opened for them).
template <typename Index>
std::optional<QString> judged(std::optional<qint64> size, const Index &index, const QString &name,
                              const Expected &expected, const std::optional<DecodedSound> &sound)
{
    if (size && *size <= 0)
        return emptyOutput(name);
    if (expected.soundLength > 0 && sound)
        return soundShortfall(name, expected, *sound);
    return indexShortfall(index(), name, expected);
}

} // namespace

std::optional<QString> shortfall(const QString &path, const QString &name, const Expected &expected,
                                 const std::optional<DecodedSound> &sound)
{
    // A file that is not there at all is the file system's to explain (its
    // folder went away): the move to its name says why.
    const QFileInfo written(path);
    const std::optional<qint64> size = written.exists() ? std::optional<qint64>(written.size()) : std::nullopt;
    return judged(size, [&path] { return WrittenOutput::read(path); }, name, expected, sound);
}

std::optional<QString> shortfall(const WrittenOutput &output, const QString &name, const Expected &expected,
                                 const std::optional<DecodedSound> &sound)
{
    // A file that could not be opened is looked at as one that was not
    // read yet.
    if (!output.isOpen())
        return shortfall(output.path(), name, expected, sound);
    return judged(output.size(), [&output]() -> const WrittenOutput & { return output; }, name, expected, sound);
}

} // namespace ExportOutputCheck
