#pragma once

#include "Models/Subtitle/SubtitleReadinessIssue.h"
#include "Services/Subtitle/SubtitleExportFormat.h"
#include "Services/Subtitle/SubtitleImportPreparation.h"
#include "Stores/Subtitle/SubtitleRecognitionGate.h"

#include <QList>

#include <QCoroTask>
#include <QString>

#include <functional>

class BatchActivity;
class CloudAccountState;
class ConfigStore;
class FileDialogService;
class SettingsRouter;
class SubtitleStore;
class ToastStore;

// The import and export actions offered by the subtitle panel's toolbar, its
// guidance and the main window, with their panels, checks and toasts in one
// place so that every entry behaves the same. Interface thread only; stores
// given as null are treated as absent.
namespace SubtitleUICommands {

// Asks for a subtitle file (json, srt, vtt) and prepares its import; the
// preparation becomes the store's pending import (the review sheet shows it).
// Without a video: a warning toast.
QCoro::Task<void> beginImport(SubtitleStore *store, FileDialogService *dialogs, ToastStore *toasts);
// Commits a reviewed import and reports the outcome in a toast.
QCoro::Task<void> commitImport(SubtitleImportPreparation preparation, SubtitleStore *store, ToastStore *toasts);
// Presents the manual recognition sheet for the open video; without one, a warning toast.
void openManualRecognition(SubtitleStore *store, ToastStore *toasts);
// Presents the export format sheet, or warns when there is nothing to export.
void beginExport(SubtitleStore *store, ToastStore *toasts);
// Asks where to save `format` and writes the file.
void exportAs(SubtitleExportFormat format, SubtitleStore *store, FileDialogService *dialogs, ToastStore *toasts);

// Shows the first issue as a warning toast (ToastStore::noticeSeconds) and offers its fix:
// the recognition settings page (through `openSettings`) or the system's
// speech settings. An empty list does nothing.
void handleReadinessIssues(const QList<SubtitleReadinessIssue> &issues, ToastStore *toasts, SettingsRouter *router,
                           const std::function<void()> &openSettings);

// What a request for recognition led to.
enum class RecognitionStart {
    blocked,        // the readiness check refused; its first issue was shown
    confirmReplace, // subtitles with points of interest would be replaced: ask first
    started,        // handed to the store
};
// Passes a request for recognition of the open video through the readiness
// check of the chosen back end; when ready, starts it unless it would
// replace subtitles that carry points of interest.
RecognitionStart requestRecognition(SubtitleStore *store, const ConfigStore *config, const BatchActivity *batch,
                                    const CloudAccountState *cloudAccount,
                                    SubtitleRecognitionGate::SpeechPermission permission, ToastStore *toasts,
                                    SettingsRouter *router, const std::function<void()> &openSettings);

// The video's file name with the format's extension ("clip.mp4" → "clip.srt").
QString suggestedExportName(const QString &videoPath, SubtitleExportFormat format);
// `path` with exactly one extension of the format: doubled extensions are
// collapsed ("notes.srt.srt" → "notes.srt"), a present one keeps its capitals,
// another one is replaced ("take.2" → "take.srt").
QString normalizedExportPath(const QString &path, SubtitleExportFormat format);

} // namespace SubtitleUICommands
