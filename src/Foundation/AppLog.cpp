#include "Foundation/AppLog.h"

// `export` is a C++ keyword, so that channel's function is named exportLog;
// its category text is still "export".
namespace AppLog {
Q_LOGGING_CATEGORY(ffmpeg, "com.kadrel.app.ffmpeg")
Q_LOGGING_CATEGORY(ffprobe, "com.kadrel.app.ffprobe")
Q_LOGGING_CATEGORY(metadata, "com.kadrel.app.metadata")
Q_LOGGING_CATEGORY(repository, "com.kadrel.app.repository")
Q_LOGGING_CATEGORY(toolLocator, "com.kadrel.app.toolLocator")
Q_LOGGING_CATEGORY(video, "com.kadrel.app.video")
Q_LOGGING_CATEGORY(cutPoint, "com.kadrel.app.cutPoint")
Q_LOGGING_CATEGORY(exportLog, "com.kadrel.app.export")
Q_LOGGING_CATEGORY(subtitle, "com.kadrel.app.subtitle")
Q_LOGGING_CATEGORY(asr, "com.kadrel.app.asr")
Q_LOGGING_CATEGORY(cloud, "com.kadrel.app.cloud")
Q_LOGGING_CATEGORY(config, "com.kadrel.app.config")
Q_LOGGING_CATEGORY(waveform, "com.kadrel.app.waveform")
Q_LOGGING_CATEGORY(proxy, "com.kadrel.app.proxy")
Q_LOGGING_CATEGORY(localization, "com.kadrel.app.localization")
Q_LOGGING_CATEGORY(update, "com.kadrel.app.update")
Q_LOGGING_CATEGORY(general, "com.kadrel.app.general")
} // namespace AppLog
