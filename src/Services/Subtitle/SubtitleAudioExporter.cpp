/*
 * Exports a video's audio by running ffmpeg into a temporary and moving that over the requested
 * output at the end. The order matters: the folder must exist before the temporary is made, and
 * cancellation and an empty result are ruled out before the commit, since the commit replaces any
 * earlier file.
 */
#include "Services/Subtitle/SubtitleAudioExporter.h"

#include "Foundation/AppLog.h"
#include "Foundation/CancellationError.h"
#include "Foundation/LocalJobRegistry.h"
#include "Foundation/OutputTemporary.h"
#include "Foundation/SystemErrorText.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nRuntime.h"
#include "Models/KadrelError.h"
#include "Services/FFmpegIntoTemporary.h"
#include "Services/FFmpegRunner.h"

#include <QDir>
#include <QFileInfo>

QCoro::Task<void> SubtitleAudioExporter::exportAudio(QString videoPath, QString outputPath, ExportMode mode,
                                                     CancellationToken token) const
{
    const QString folder = QFileInfo(outputPath).absolutePath();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        throw KadrelError::fileIOFailed(folder);

    // A temporary that is not committed goes with it, whatever ends the run.
    OutputTemporary partial(outputPath);
    if (partial.error() != 0)
        throw KadrelError::fileIOFailed(QStringLiteral("%1: %2").arg(outputPath, SystemErrorText::of(partial.error())));
    const QStringList args =
        FFmpegIntoTemporary::arguments(partial, RecognitionAudioCommand::fileArguments(videoPath, partial.path(), mode));
    qCInfo(AppLog::subtitle, "导出识别音频: ffmpeg %s", qUtf8Printable(args.join(QLatin1Char(' '))));

    // Registered before ffmpeg starts, so the temporary is already known to the registry while it
    // is being written.
    LocalJobRegistry::Job writing = LocalJobRegistry::shared().begin(QStringList{partial.path()});
    try {
        auto stream = m_runner.run(args, token);
        auto it = co_await stream.begin();
        // The stream's values are not used; stepping through it to the end is what waits for
        // ffmpeg to finish.
        while (it != stream.end())
            co_await ++it;
    } catch (const KadrelError &error) {
        // Only KadrelError is reworded as an export failure; other exceptions pass through
        // unchanged.
        throw KadrelError::exportFailed(L10nRuntime::text(L10nKeys::Reason::audioExportFailed, {error.message()}));
    }
    // The runner ends quietly when cancelled: the file may be cut short.
    if (token.isCancelled())
        throw CancellationError();
    // QFileInfo gives size 0 for a missing file as well, so this covers both no output and an
    // empty one.
    if (QFileInfo(partial.path()).size() == 0)
        throw KadrelError::exportFailed(L10nRuntime::text(L10nKeys::Reason::audioExportNoFile));
    if (const int error = partial.commit(); error != 0)
        throw KadrelError::fileIOFailed(QStringLiteral("%1: %2").arg(outputPath, SystemErrorText::of(error)));
    // Reached only after a successful commit; every throw above skips it.
    writing.keepFiles();
}
