#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

// What a file holds, read back with ffmpeg and ffprobe as a player that
// honours edit lists reads it: its pictures and where they stand, its sound,
// its streams and their labels. Times count from the file's first timestamp,
// where ffmpeg's "-ss" counts from (the timeline's 0).
namespace MediaCheck {

// A tool's standard output; a failure (and nothing) when it fails.
QByteArray toolOutput(const QString &program, const QStringList &arguments);

// The pictures of the file's first video stream, in order: one checksum each.
QList<QByteArray> pictures(const QString &path);
// Where each of them is shown: NaN for a picture the decoder gives no time
// (the last of an MPEG program stream whose last pictures carry none).
QList<double> pictureTimes(const QString &path);
// What ffmpeg's decoder says is wrong while it decodes the file's first
// video stream whole (empty for a file that decodes clean).
QString decodeErrors(const QString &path);
// Which source pictures `shown` holds, as ranges of frame numbers ("0-44 46"),
// for a failure message a person can read.
std::string describe(const QList<QByteArray> &shown, const QList<QByteArray> &source);

inline constexpr int soundRate = 48000;

// The audio stream `audioIndex` (counted among the audio streams) as mono
// samples at soundRate, the first one at the file's first timestamp (silence
// where the sound starts later).
std::vector<float> sound(const QString &path, int audioIndex = 0);

// Where that stream's sound starts and ends.
struct SoundSpan {
    double start = 0;
    double end = 0;
};
std::optional<SoundSpan> soundSpan(const QString &path, int audioIndex = 0);

// The shift s such that `written` at t sounds as `source` at t + s, looked
// for within `guess` ± `range` by comparing 0.2 s of `written` from `from`
// (seconds) with the source; none when either is too short.
std::optional<double> soundShift(const std::vector<float> &written, const std::vector<float> &source, double from,
                                 double guess, double range = 0.05);

// One stream as ffprobe reads it back.
struct Stream {
    int index = 0;
    QString type;  // "video", "audio", "subtitle", "data", "attachment"
    QString codec;
    QString language;
    QString title;
    QString handlerName;
    bool isDefault = false;
    bool isForced = false;
    bool isAttachedPicture = false;
};
QList<Stream> streams(const QString &path);

// The subtitle stream `subtitleIndex` as SubRip text, as ffmpeg reads it.
QString subtitleText(const QString &path, int subtitleIndex = 0);

} // namespace MediaCheck
