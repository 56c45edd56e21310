#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Model folders laid out as the distribution installs them, with made-up
// contents, for the catalogue and disk-usage tests.
namespace SpeechModelFixture {

inline bool writeFile(const QString &path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(QByteArray(bytes, 'x')) == bytes;
}

// An "en-us" model folder under `root` whose files hold `bytesEach` bytes each.
inline bool writeEnglishModel(const QString &root, qint64 bytesEach = 5000)
{
    const QString folder = root + QStringLiteral("/en-us");
    return writeFile(folder + QStringLiteral("/en-us/mdef"), bytesEach)
        && writeFile(folder + QStringLiteral("/en-us.lm.bin"), bytesEach)
        && writeFile(folder + QStringLiteral("/cmudict-en-us.dict"), bytesEach);
}

} // namespace SpeechModelFixture
