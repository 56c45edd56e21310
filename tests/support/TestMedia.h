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

// Writes an executable shell script (for fake tools) and returns its path.
QString writeScript(const QString &path, const QString &body);

} // namespace TestMedia
