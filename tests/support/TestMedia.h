#pragma once

#include <QString>
#include <QStringList>

// Media fixtures made at test time with `ffmpeg -f lavfi`; never downloaded.
namespace TestMedia {

// Runs ffmpeg with `-y -hide_banner -loglevel error` and `arguments`, waiting up
// to `timeoutMs`. Fails the current test (and returns false) when ffmpeg fails.
bool ffmpeg(const QStringList &arguments, int timeoutMs = 120000);

// A `seconds`-long 25 fps H.264 + AAC clip (testsrc2 + sine) at `path`, its
// picture `size` ("WxH") large.
bool makeClip(const QString &path, double seconds = 2.0, const QString &size = QStringLiteral("320x240"));

// A `seconds`-long recording made cheaply however long it is: 64x36 at
// 10 fps, H.264 with B-frames and a keyframe every 5 s, AAC sound; the
// container by the extension of `path`. `filter` ("hue=h=90") tints it.
bool makeLongClip(const QString &path, double seconds, const QString &filter = QString());

// Crafts a damaged index: writes `value` (32 bits, big-endian) `offset` bytes
// into the content of the first box of `type` ("stts") inside the file's
// "moov" (the index ffmpeg writes after the media). Fails the current test
// (and returns false) when there is no such box.
bool overwriteInIndex(const QString &path, const char *type, qint64 offset, quint32 value);

// Crafts an index that claims `samples` video samples of `sampleSize` bytes
// each and agrees with itself: a one-frame faststart H.264 MP4 (no sound)
// whose size, time and chunk tables are rewritten to hold that many samples
// in one chunk at the start of its media data, which runs to the file's end
// and is made as large as they need by growing the file without writing it
// (a sparse file: a file of gigabytes costs no disk). Fails the current test
// (and returns false) when the file cannot be made.
bool claimSamples(const QString &path, quint32 samples, quint32 sampleSize);

// Writes an executable shell script (for fake tools) and returns its path.
QString writeScript(const QString &path, const QString &body);

} // namespace TestMedia
