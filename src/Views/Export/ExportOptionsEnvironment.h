#pragma once

#include "Models/Export/ExportDestinationOptions.h"
#include "Models/Export/ExportDestinationPreview.h"
#include "Models/Export/ExportRequest.h"

#include <QCoroTask>
#include <QString>

#include <functional>

class ConfigStore;
class ExportPreferences;
class FileDialogService;

// What the export options dialog reads and calls of the export workflow,
// none owned. The preferences and every callable are required; the folder
// chooser may be absent (Change then does nothing), and so may the
// configuration store (the group badges then take their default colours).
struct ExportOptionsEnvironment {
    ExportPreferences *preferences = nullptr;
    const ConfigStore *configStore = nullptr;
    FileDialogService *fileDialogs = nullptr;
    // The base folder when the preferences hold none.
    std::function<QString()> defaultBaseDirectory;
    // The open video's file name without extension.
    std::function<QString()> videoBaseName;
    // Plans the folders of a request; always answers with a plan.
    std::function<QCoro::Task<ExportDestinationPreview>(const ExportRequest &, const ExportDestinationOptions &)>
        makeDestinationPreview;
    // Export: checks the request and then runs it, or asks about its findings.
    std::function<void(const ExportDestinationOptions &)> beginPreflight;
    // Cancel: drops the pending request (and its preflight).
    std::function<void()> cancelPendingExport;
};
