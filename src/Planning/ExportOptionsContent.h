#pragma once

#include "Models/Export/ExportDestinationOptions.h"
#include "Models/Export/ExportDestinationPreview.h"
#include "Models/Export/ExportRequest.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the export options dialog derives from its request, the shared
// destination choices and the last folder plan. Recomputed on every use;
// nothing here is stored.
namespace ExportOptionsContent {

// The destination choices as the dialog holds them.
struct Choices {
    std::optional<QString> baseDirectory; // none: the workflow's default folder
    bool appendVideoNameFolder = true;
    bool organizeBySpec = false;
    bool organizeByGroup = false; // the dialog's own choice, not shared
};

// A request can be filed by spec when it has outputs and is not the whole audio.
bool isSpecAvailable(const ExportRequest &request);

// The options the preview and the export use. A by-spec or by-group choice
// that the request cannot honour is carried as off (not cleared).
ExportDestinationOptions options(const Choices &choices, const QString &defaultBaseDirectory,
                                 const QString &videoBaseName, const ExportRequest &request);

// The choices a reset restores (no folder, video-name folder on, no spec
// folders); the by-group choice plays no part.
bool isDefaultDirectory(const Choices &choices);

// An item exists at `path` and this process may write to it.
bool isDirectoryWritable(const QString &path);

// Distinct group letters of the items, in order of first appearance.
QStringList groupLetters(const ExportRequest &request);

// The spec folder names the plan gives the request's specs, in order of
// first appearance of each spec; a spec without a name is skipped.
QStringList specFolderNames(const ExportRequest &request, const std::optional<ExportDestinationPreview> &preview);

// 1 for the whole audio, else one file per item.
int outputFileCount(const ExportRequest &request);
// Distinct output folders of the plan (1 before there is a plan).
int outputDirectoryCount(const std::optional<ExportDestinationPreview> &preview);

// The one-line summary: segments, groups, audio, joined with " · ".
QString summaryText(const ExportRequest &request);
// "Calculating…" before the first plan, then the file and folder counts.
QString footerSummary(const ExportRequest &request, const std::optional<ExportDestinationPreview> &preview);

} // namespace ExportOptionsContent
