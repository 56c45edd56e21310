#pragma once

#include "Models/ExportProgressState.h"
#include "Models/ExportReceipt.h"
#include "Models/ExportResult.h"
#include "Models/OverwriteRequest.h"

#include <QString>

#include <memory>
#include <optional>

class CutPointStore;
class CutService;
class UserPresetStore;
class VideoStore;

// What the export runs (ExportRuns) are handed by the store that owns them:
// the links they read (the cut service, the other stores) and the state they
// report into. The export store is the one host.
class ExportRunHost
{
public:
    // --- What the runs read ---
    virtual std::shared_ptr<CutService> cutService() const = 0;
    // Null when the store is not attached or has gone.
    virtual VideoStore *videoStore() const = 0;
    virtual CutPointStore *cutPointStore() const = 0;
    virtual UserPresetStore *presetStore() const = 0;
    virtual bool isProgressWindowHidden() const = 0;
    // Raises the application's window; nothing where there is none.
    virtual void bringToFront() = 0;

    // --- What they report (each setter signals only on a change) ---
    virtual void setIsExporting(bool value) = 0;
    virtual void setIsProgressWindowHidden(bool value) = 0;
    virtual void setProgressState(const ExportProgressState &value) = 0;
    virtual void setLastResult(const std::optional<ExportResult> &value) = 0;
    virtual void setErrorMessage(const std::optional<QString> &value) = 0;
    virtual void setOverwriteCandidate(const std::optional<OverwriteRequest> &value) = 0;
    virtual void setCompletionMessage(const std::optional<QString> &value) = 0;
    virtual void setCompletionReceipt(const std::optional<ExportReceipt> &value) = 0;
    virtual void setFailureReceipt(const std::optional<ExportReceipt> &value) = 0;

protected:
    ~ExportRunHost() = default;
};
