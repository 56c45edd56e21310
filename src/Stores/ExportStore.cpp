/*
 * Ties the export workflow to the open video: the path questions are answered from the video store
 * on each call, with no cached copy, so they follow a change of video at once. Until attach() has
 * supplied that store, and after it is destroyed, they give fallbacks instead. Listeners of every
 * kind hang on the single stateChanged signal.
 */
#include "Stores/ExportStore.h"

#include "Services/CutService.h"
#include "Stores/ConfigStore.h"
#include "Stores/CutPointStore.h"
#include "Stores/ExportPreferences.h"
#include "Stores/UserPresetStore.h"
#include "Stores/VideoStore.h"

#include <QDir>
#include <QFileInfo>

ExportStore::ExportStore(std::shared_ptr<CutService> cutService, QObject *parent)
    : QObject(parent), m_cutService(std::move(cutService)), m_preferences(new ExportPreferences(this))
{
}

ExportStore::~ExportStore() = default;

void ExportStore::attach(VideoStore *videoStore, CutPointStore *cutPointStore, ConfigStore *configStore,
                         UserPresetStore *presetStore)
{
    // The members are QPointers, which turn null when their store is destroyed; the readers below
    // therefore test them on each call.
    m_videoStore = videoStore;
    m_cutPointStore = cutPointStore;
    m_configStore = configStore;
    m_presetStore = presetStore;
}

void ExportStore::setBringToFront(std::function<void()>) {}

bool ExportStore::isBatchExportAvailable() const { return false; }
void ExportStore::beginBatchExport() {}
void ExportStore::beginSegmentExport(int) {}
void ExportStore::beginSegmentAudioExport(int) {}
void ExportStore::beginWholeAudioExport() {}
void ExportStore::cancelPendingExport() {}
void ExportStore::cancelPreflight() {}
void ExportStore::beginPreflight(const ExportDestinationOptions &) {}
void ExportStore::confirmPreflight() {}
void ExportStore::notePreflightSettingsChanged(qint64) {}
void ExportStore::hideProgressWindow() {}
void ExportStore::showProgressWindow() {}
void ExportStore::cancelExport() {}
void ExportStore::dismissError() {}
void ExportStore::dismissCompletion() {}
void ExportStore::confirmOverwrite() {}
void ExportStore::cancelOverwrite() {}
void ExportStore::generateProxy() {}

QString ExportStore::defaultBaseDirectory() const
{
    if (!m_videoStore || m_videoStore->videoPath().isEmpty())
        return QDir::homePath();
    return QFileInfo(m_videoStore->videoPath()).absolutePath();
}

QString ExportStore::videoBaseName() const
{
    if (!m_videoStore)
        return {};
    // completeBaseName cuts at the last dot only, so "trip.day1.mp4" gives "trip.day1". An empty
    // path gives an empty name and needs no check of its own.
    return QFileInfo(m_videoStore->videoPath()).completeBaseName();
}

QCoro::Task<ExportDestinationPreview> ExportStore::makeDestinationPreview(ExportRequest, ExportDestinationOptions)
{
    co_return ExportDestinationPreview{};
}

bool ExportStore::isGeneratingProxy() const { return m_videoStore && m_videoStore->isGeneratingProxy(); }

QMetaObject::Connection ExportStore::observe(QObject *context, std::function<void()> onChange)
{
    // With `context` as receiver, the connection ends when either object is destroyed. `onChange`
    // must not be empty, because calling an empty std::function throws.
    return connect(this, &ExportStore::stateChanged, context, [onChange = std::move(onChange)] { onChange(); });
}
