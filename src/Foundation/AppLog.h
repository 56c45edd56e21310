#pragma once

#include <QLoggingCategory>

// The application's 17 log channels, "com.kadrel.app.<category>". Write with
// qCInfo/qCDebug for progress and diagnostics and qCWarning for handled failures.
// Never put a secret, a bearer key or a signed URL's query into a log argument.
namespace AppLog {
Q_DECLARE_LOGGING_CATEGORY(ffmpeg)
Q_DECLARE_LOGGING_CATEGORY(ffprobe)
Q_DECLARE_LOGGING_CATEGORY(metadata)
Q_DECLARE_LOGGING_CATEGORY(repository)
Q_DECLARE_LOGGING_CATEGORY(toolLocator)
Q_DECLARE_LOGGING_CATEGORY(video)
Q_DECLARE_LOGGING_CATEGORY(cutPoint)
Q_DECLARE_LOGGING_CATEGORY(exportLog)
Q_DECLARE_LOGGING_CATEGORY(subtitle)
Q_DECLARE_LOGGING_CATEGORY(asr)
Q_DECLARE_LOGGING_CATEGORY(cloud)
Q_DECLARE_LOGGING_CATEGORY(config)
Q_DECLARE_LOGGING_CATEGORY(waveform)
Q_DECLARE_LOGGING_CATEGORY(proxy)
Q_DECLARE_LOGGING_CATEGORY(localization)
Q_DECLARE_LOGGING_CATEGORY(update)
Q_DECLARE_LOGGING_CATEGORY(general)
} // namespace AppLog
