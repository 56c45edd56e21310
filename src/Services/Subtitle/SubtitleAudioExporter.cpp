#include "Services/Subtitle/SubtitleAudioExporter.h"

#include "Foundation/AppLog.h"
#include "Foundation/CancellationError.h"
#include "Foundation/LocalJobRegistry.h"
#include "Localization/L10nKeys.h"
#include "Localization/L10nRuntime.h"
#include "Models/KadrelError.h"
#include "Services/FFmpegRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

QStringList SubtitleAudioExporter::arguments(const QString &videoPath, const QString &outputPath, ExportMode mode)
{
    QStringList args{QStringLiteral("-y"), QStringLiteral("-i"), videoPath, QStringLiteral("-vn")};
    if (mode.kind == ExportMode::Kind::mp3) {
        args << QStringLiteral("-ac") << QStringLiteral("1") << QStringLiteral("-ar") << QStringLiteral("16000")
             << QStringLiteral("-b:a") << QString::number(mode.bitrateKbps) + QLatin1Char('k') << QStringLiteral("-c:a")
             << QStringLiteral("libmp3lame") << QStringLiteral("-f") << QStringLiteral("mp3");
    } else {
        args << QStringLiteral("-c:a") << QStringLiteral("copy");
    }
    args << outputPath;
    return args;
}

QString SubtitleAudioExporter::partialPath(const QString &outputPath)
{
    const QFileInfo info(outputPath);
    // Same folder (so the final rename is atomic) and same extension (which picks
    // the container when the source stream is copied).
    QString name = QLatin1Char('.') + info.completeBaseName() + QStringLiteral(".partial");
    if (!info.suffix().isEmpty())
        name += QLatin1Char('.') + info.suffix();
    return info.absolutePath() + QLatin1Char('/') + name;
}

QCoro::Task<void> SubtitleAudioExporter::exportAudio(QString videoPath, QString outputPath, ExportMode mode,
                                                     CancellationToken token) const
{
    const QString folder = QFileInfo(outputPath).absolutePath();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        throw KadrelError::fileIOFailed(folder);

    const QString partial = partialPath(outputPath);
    QFile::remove(partial);
    const QStringList args = arguments(videoPath, partial, mode);
    qCInfo(AppLog::subtitle, "导出识别音频: ffmpeg %s", qUtf8Printable(args.join(QLatin1Char(' '))));

    LocalJobRegistry::Job writing = LocalJobRegistry::shared().begin(QStringList{partial});
    try {
        auto stream = m_runner.run(args, token);
        auto it = co_await stream.begin();
        while (it != stream.end())
            co_await ++it;
    } catch (const KadrelError &error) {
        QFile::remove(partial);
        throw KadrelError::exportFailed(L10nRuntime::text(L10nKeys::Reason::audioExportFailed, {error.message()}));
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    // The runner ends quietly when cancelled: the file may be cut short.
    if (token.isCancelled()) {
        QFile::remove(partial);
        throw CancellationError();
    }
    if (!QFileInfo::exists(partial))
        throw KadrelError::exportFailed(L10nRuntime::text(L10nKeys::Reason::audioExportNoFile));
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(outputPath).constData()) != 0) {
        const int error = errno;
        QFile::remove(partial);
        throw KadrelError::fileIOFailed(
            QStringLiteral("%1: %2").arg(outputPath, QString::fromLocal8Bit(std::strerror(error))));
    }
    writing.keepFiles();
}
