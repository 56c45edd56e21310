/*
 * Holds the subtitles of the open video and what follows from them: the cue list, the timeline,
 * the search index, the current cue and the points of interest. File work for checking, loading,
 * importing and retrying runs on a one-thread pool; the coroutine then resumes, and before it
 * changes what is shown it checks that the store is alive and the same video is open. Documents
 * that could not be written wait in m_unsaved by video path and take precedence over the disk.
 * Recognition is passed on to a controller whose signals the store repeats.
 */
#include "Stores/Subtitle/SubtitleStore.h"

#include "Foundation/AppLog.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Message.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nRuntime.h"
#include "Models/KadrelError.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Services/Subtitle/SubtitleExporter.h"
#include "Services/Subtitle/SubtitleImporter.h"
#include "Services/Subtitle/SubtitleImportValidator.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Segment/CutPointPlayback.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Subtitle/SubtitleRecognitionController.h"

#include <QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// KadrelError carries its own message as a QString; for other exceptions what() is read as UTF-8.
QString describe(const std::exception &error)
{
    if (const auto *kadrel = dynamic_cast<const KadrelError *>(&error))
        return kadrel->message();
    return QString::fromUtf8(error.what());
}

// Carries a load's result from the worker back to the coroutine, with an error already turned into
// text so that no exception has to cross the thread.
struct LoadOutcome {
    bool exists = false;
    std::optional<SubtitleDocument> document;
    std::optional<QString> failure;
};

} // namespace

SubtitleStore::SubtitleStore(std::shared_ptr<SubtitleDocumentRepository> repository, QObject *parent)
    : CurrentSubtitleSource(parent), m_repository(std::move(repository)), m_pool(std::make_unique<QThreadPool>()),
      m_recognition(std::make_unique<SubtitleRecognitionController>(*this))
{
    // One thread makes the file jobs run one at a time in the order they were queued, so a load
    // queued after an import's save reads the finished file. More threads would let them overlap.
    m_pool->setMaxThreadCount(1);
    connect(&m_unsaved, &PendingEditsSignal::changed, this, &SubtitleStore::unsavedEditsChanged);
    // The recognition's state is the store's: its changes are signalled here.
    const SubtitleRecognitionController *recognition = m_recognition.get();
    using Controller = SubtitleRecognitionController;
    connect(recognition, &Controller::recognizingChanged, this, &SubtitleStore::recognizingChanged);
    connect(recognition, &Controller::logDialogVisibleChanged, this, &SubtitleStore::logDialogVisibleChanged);
    connect(recognition, &Controller::recognizeResultChanged, this, &SubtitleStore::recognizeResultChanged);
    connect(recognition, &Controller::logsChanged, this, &SubtitleStore::subtitleLogsChanged);
    connect(recognition, &Controller::cloudStateChanged, this, &SubtitleStore::cloudStateChanged);
    connect(recognition, &Controller::sessionChanged, this, &SubtitleStore::sessionChanged);
    connect(recognition, &Controller::pendingCloudPreflightChanged, this,
            &SubtitleStore::pendingCloudPreflightChanged);
    connect(recognition, &Controller::resumableTaskChanged, this, &SubtitleStore::resumableTaskChanged);
    connect(recognition, &Controller::pendingCancelChanged, this, &SubtitleStore::pendingCancelChanged);
    connect(recognition, &Controller::cancelReportChanged, this, &SubtitleStore::cancelReportChanged);
    // This is the signal observe() listens to, so observers of the recognition depend on this
    // connection.
    connect(recognition, &Controller::activityChanged, this, &SubtitleStore::recognitionActivityChanged);
    connect(recognition, &Controller::raiseApplicationRequested, this, &SubtitleStore::raiseApplicationRequested);
}

SubtitleStore::~SubtitleStore()
{
    // Work still queued only reads or writes through the shared repository;
    // wait so that no thread outlives the pool.
    m_pool->waitForDone();
}

void SubtitleStore::attach(CutPointPlayback *player, CutPointStore *cutPointStore, ConfigStore *configStore)
{
    m_player.reset(player);
    m_cutPoints = cutPointStore;
    // Without this, a replaced config store would go on raising overlayStyleChanged, and attaching
    // the same one twice would raise it twice for one change.
    if (m_config)
        disconnect(m_config, nullptr, this, nullptr);
    m_config = configStore;
    if (m_config)
        connect(m_config, &ConfigStore::subtitleSettingsChanged, this, &SubtitleStore::overlayStyleChanged);
}

ConfigStore *SubtitleStore::configStore() const { return m_config; }

CutPointPlayback *SubtitleStore::playback() const { return m_player.get(); }

// An empty path stands for no open video, and also for no player; callers test for it before they
// start any work.
QString SubtitleStore::openVideoPath() const
{
    const CutPointPlayback *player = m_player.get();
    return player ? player->videoPath() : QString();
}

// Tells a coroutine whether its result still belongs on screen. The path alone is not enough: if a
// load starts at generation 4, resetState() makes it 5 and the same file is opened again, the path
// matches but 4 is not 5, so the old result is refused.
bool SubtitleStore::isStillFor(const QString &videoPath, quint64 generation) const
{
    return generation == m_videoGeneration && openVideoPath() == videoPath;
}

// --- Document ------------------------------------------------------------------

QCoro::Task<bool> SubtitleStore::checkSubtitleFile()
{
    // Path and generation are taken before the first suspension, because the open video may change
    // while the worker runs.
    const QString path = openVideoPath();
    if (path.isEmpty() || !m_repository)
        co_return false;
    // A document that could not be written is newer than whatever the disk holds.
    if (const auto *unsaved = m_unsaved.entry(path)) {
        // The document goes in first: updateCurrentSubtitle() looks the cue up in the timeline
        // that setDocument() rebuilds.
        setDocument(unsaved->record);
        setFileExists(true);
        setLoadError(std::nullopt);
        updateCurrentSubtitle();
        co_return true;
    }
    const quint64 generation = m_videoGeneration;
    const QPointer<SubtitleStore> self(this);
    // The job holds its own share of the repository and never captures `this`, so it does not
    // depend on the store while it runs.
    const std::shared_ptr<SubtitleDocumentRepository> repository = m_repository;
    auto work = [repository, path]() { return repository->fileExists(path); };
    QFuture<bool> future = QtConcurrent::run(m_pool.get(), std::move(work));
    const bool exists = co_await future;
    // The store may have been destroyed during the wait, so this test comes before any member is
    // read.
    if (!self)
        co_return false;
    // The answer is about another video or an earlier opening; adopting it would show the wrong
    // file state. The signal tells listeners that it was dropped.
    if (!isStillFor(path, generation)) {
        qCInfo(AppLog::subtitle).noquote() << "subtitle check for a video no longer open dropped:" << path;
        Q_EMIT staleResultDropped();
        co_return false;
    }
    setFileExists(exists);
    // The task record stays even beside a document: it may belong to a paid
    // re-recognition still running at its provider, offered for resumption.
    QCoro::Task<void> refreshing = refreshResumableTask();
    if (exists) {
        // A QCoro task starts as soon as it is called, so the refresh is already under way while
        // the load runs. Both are awaited here, so a caller that awaits this check knows the two
        // have ended.
        QCoro::Task<void> loading = loadSubtitles();
        co_await std::move(loading);
        co_await std::move(refreshing);
        // True means that the file exists, not that it could be read: a failed load shows up in
        // the load error instead.
        co_return true;
    }
    // No file on disk: a document left from before is dropped, and an old load error with it.
    setDocument(std::nullopt);
    setLoadError(std::nullopt);
    co_await std::move(refreshing);
    co_return false;
}

// Reads the open video's subtitles on the worker and adopts them if that video is still open.
// Errors do not reach the caller as exceptions; they end in the load error.
QCoro::Task<void> SubtitleStore::loadSubtitles()
{
    const QString path = openVideoPath();
    if (path.isEmpty() || !m_repository)
        co_return;
    const quint64 generation = m_videoGeneration;
    const QPointer<SubtitleStore> self(this);
    const std::shared_ptr<SubtitleDocumentRepository> repository = m_repository;
    auto work = [repository, path]() {
        LoadOutcome outcome;
        try {
            outcome.document = repository->load(path);
        } catch (const std::exception &error) {
            outcome.failure = describe(error);
        }
        return outcome;
    };
    QFuture<LoadOutcome> future = QtConcurrent::run(m_pool.get(), std::move(work));
    LoadOutcome outcome = co_await future;
    if (!self)
        co_return;
    if (!isStillFor(path, generation)) {
        qCInfo(AppLog::subtitle).noquote() << "subtitle load for a video no longer open dropped:" << path;
        Q_EMIT staleResultDropped();
        co_return;
    }
    // On failure the error is set and nothing else: the document, the points of interest and the
    // current cue stay as they were.
    if (outcome.failure) {
        setLoadError(outcome.failure);
        qCCritical(AppLog::subtitle).noquote() << QStringLiteral("字幕加载失败: %1").arg(*outcome.failure);
        co_return;
    }
    setDocument(std::move(outcome.document));
    setLoadError(std::nullopt);
    setParseIssue(std::nullopt);
    // Must follow setDocument(), since it checks the points against the number of cues just
    // loaded. With the old list still in place it would keep or drop the wrong ones.
    sanitizePointsOfInterest();
    updateCurrentSubtitle();
    qCInfo(AppLog::subtitle).noquote() << QStringLiteral("字幕加载成功");
}

// Clears what belongs to the open video. m_unsaved is left alone, so a document that failed to
// save survives the switch and is found again by checkSubtitleFile().
void SubtitleStore::resetState()
{
    setDocument(std::nullopt);
    setLoadError(std::nullopt);
    setCurrent(QString(), -1);
    // Cleared without schedulePointsSave(): emptying the view must not write an empty list into
    // the project.
    setPoints({});
    setSubtitleSkip(true);
    setFileExists(false);
    m_recognition->reset();
    setPendingImport(std::nullopt);
    setManualRecognitionPresented(false);
    setExportSheetPresented(false);
    // Makes each check or load still in flight stale, even when the same path is opened again.
    ++m_videoGeneration;
}

// The unsaved copy is forgotten before the path test, so this holds for videos that are not open
// too. For the open one the points are filtered, not cleared: with 5 cues in the new document,
// points 2 and 9 become just 2.
void SubtitleStore::applyExternalResultIfCurrentVideo(const QString &videoPath, const SubtitleDocument &document)
{
    // Written for that video by the batch: a document kept unsaved for it is older.
    m_unsaved.forget(videoPath);
    if (openVideoPath().isEmpty() || openVideoPath() != videoPath)
        return;
    setDocument(document);
    setFileExists(true);
    setLoadError(std::nullopt);
    sanitizePointsOfInterest();
    updateCurrentSubtitle();
    qCInfo(AppLog::subtitle).noquote() << QStringLiteral("批量识别完成，已加载当前视频字幕");
}

// The one place where the document changes. Items, timeline and search index are rebuilt from it
// together, so an index into one fits the others, and the revision has gone up before the signal
// is sent. An equal document changes nothing and sends no signal.
void SubtitleStore::setDocument(std::optional<SubtitleDocument> document)
{
    if (m_document == document)
        return;
    m_document = std::move(document);
    m_items = m_document ? SubtitleItem::fromDocument(*m_document) : std::vector<SubtitleItem>{};
    // Built from m_items, so the items must be replaced first.
    m_timeline = SubtitleCueTimeline(m_items);
    m_searchIndex = SubtitleSearchIndex(m_items);
    ++m_documentRevision;
    Q_EMIT subtitleDocumentChanged();
}

void SubtitleStore::setFileExists(bool exists)
{
    if (m_fileExists == exists)
        return;
    m_fileExists = exists;
    Q_EMIT subtitleFileExistsChanged();
}

void SubtitleStore::setLoadError(std::optional<QString> error)
{
    if (m_loadError == error)
        return;
    m_loadError = std::move(error);
    Q_EMIT subtitleLoadErrorChanged();
}

void SubtitleStore::setParseIssue(std::optional<QString> issue)
{
    if (m_parseIssue == issue)
        return;
    m_parseIssue = std::move(issue);
    Q_EMIT subtitleParseIssueChanged();
}

// --- Current cue -----------------------------------------------------------------

int SubtitleStore::currentSubtitleIndex() const
{
    const CutPointPlayback *player = m_player.get();
    // -1 stands for no current cue; updateCurrentSubtitle() treats any negative index that way.
    if (!player)
        return -1;
    return m_timeline.indexAt(player->currentTime());
}

void SubtitleStore::updateCurrentSubtitle()
{
    const int index = currentSubtitleIndex();
    // The timeline was built from the same m_items, so an index of zero or more can be used on the
    // list directly.
    if (index < 0)
        setCurrent(QString(), -1);
    else
        setCurrent(m_items[std::size_t(index)].text, index);
}

// Text and index are compared apart: going from cue 3 to cue 4 with the same words signals the
// index alone. The text signal is sent before the index is updated, so a listener to it still sees
// the old index.
void SubtitleStore::setCurrent(const QString &text, int index)
{
    if (m_currentSubtitle != text) {
        m_currentSubtitle = text;
        Q_EMIT currentSubtitleChanged();
    }
    if (m_lastHighlightedIndex != index) {
        m_lastHighlightedIndex = index;
        Q_EMIT lastHighlightedIndexChanged();
    }
}

// The skip flag is set even without a player; in that case only the seek is left out.
void SubtitleStore::goToSubtitleTime(double seconds, bool skip)
{
    if (CutPointPlayback *player = m_player.get())
        player->seekTo(seconds);
    setSubtitleSkip(skip);
}

void SubtitleStore::setSubtitleSkip(bool skip)
{
    if (m_subtitleSkip == skip)
        return;
    m_subtitleSkip = skip;
    Q_EMIT subtitleSkipChanged();
}

// --- Overlay style -----------------------------------------------------------------

SubtitleSettings SubtitleStore::overlayStyle() const
{
    // Without a config store the overlay falls back to default settings.
    return m_config ? m_config->subtitleSettings() : SubtitleSettings{};
}

// Reads the whole settings, lets `change` alter the copy and writes the whole back, so the other
// fields keep their values. `change` runs before this returns, which is why the setters below may
// capture their arguments by reference. The view learns of it through the config store's signal,
// connected in attach().
void SubtitleStore::applySubtitleSetting(const std::function<void(SubtitleSettings &)> &change)
{
    if (!m_config)
        return;
    SubtitleSettings settings = m_config->subtitleSettings();
    change(settings);
    m_config->updateSubtitleSettings(settings);
}

void SubtitleStore::setSubtitleVisible(bool visible)
{
    applySubtitleSetting([&](SubtitleSettings &s) { s.subtitleVisible = visible; });
}

void SubtitleStore::setSubtitleFontSize(qint64 points)
{
    applySubtitleSetting([&](SubtitleSettings &s) { s.subtitleFontSize = points; });
}

void SubtitleStore::setSubtitleX(double percent)
{
    applySubtitleSetting([&](SubtitleSettings &s) { s.subtitleX = percent; });
}

void SubtitleStore::setSubtitleY(double percent)
{
    applySubtitleSetting([&](SubtitleSettings &s) { s.subtitleY = percent; });
}

void SubtitleStore::setSubtitleOpacity(double percent)
{
    applySubtitleSetting([&](SubtitleSettings &s) { s.subtitleOpacity = percent; });
}

void SubtitleStore::setSubtitleColor(const QString &name)
{
    applySubtitleSetting([&](SubtitleSettings &s) { s.subtitleColor = name; });
}

void SubtitleStore::setOnlySegmentSubtitle(bool only)
{
    applySubtitleSetting([&](SubtitleSettings &s) { s.onlySegmentSubtitle = only; });
}

// --- Points of interest ------------------------------------------------------------

void SubtitleStore::setPoints(QList<qint64> points)
{
    // Sets and signals but does not save. Callers that change the points for good follow it with
    // schedulePointsSave().
    if (m_pointsOfInterest == points)
        return;
    m_pointsOfInterest = std::move(points);
    Q_EMIT subtitlePointsOfInterestChanged();
}

void SubtitleStore::setSubtitlePointsOfInterest(const QList<qint64> &indices)
{
    // Takes the list as given, with no range check and no project save; indices past the last cue
    // are filtered by sanitizePointsOfInterest() when a document is loaded.
    setPoints(indices);
}

void SubtitleStore::schedulePointsSave()
{
    if (m_cutPoints)
        m_cutPoints->scheduleProjectSave();
}

void SubtitleStore::toggleSubtitlePointOfInterest(int cueIndex)
{
    if (cueIndex < 0 || std::size_t(cueIndex) >= m_items.size())
        return;
    // Works on a copy, because setPoints() compares with the present list to decide whether to
    // signal. With points 2 and 7, toggling 5 gives 2, 5, 7; toggling it again gives 2, 7.
    QList<qint64> points = m_pointsOfInterest;
    const qsizetype at = points.indexOf(qint64(cueIndex));
    if (at >= 0) {
        points.removeAt(at);
    } else {
        points.append(cueIndex);
        std::sort(points.begin(), points.end());
    }
    setPoints(std::move(points));
    schedulePointsSave();
}

// `position` counts within the list of points and is not a cue index: with points 2 and 7,
// position 1 removes the point on cue 7.
void SubtitleStore::removeSubtitlePointOfInterest(int position)
{
    if (position < 0 || position >= m_pointsOfInterest.size())
        return;
    QList<qint64> points = m_pointsOfInterest;
    points.removeAt(position);
    setPoints(std::move(points));
    schedulePointsSave();
}

void SubtitleStore::goToSubtitlePointOfInterest(int position)
{
    if (position < 0 || position >= m_pointsOfInterest.size())
        return;
    const qint64 cue = m_pointsOfInterest[position];
    // Points can be set without a range check, so the cue index is tested before it is used on the
    // items.
    if (cue < 0 || cue >= qint64(m_items.size()))
        return;
    goToSubtitleTime(m_items[std::size_t(cue)].startTime, true);
}

// Drops points that no longer name a cue: with 4 cues, points 1, 3 and 4 become 1 and 3, since the
// last valid index is 3. The project is saved only when something was dropped.
void SubtitleStore::sanitizePointsOfInterest()
{
    if (m_pointsOfInterest.isEmpty())
        return;
    QList<qint64> kept;
    for (qint64 i : m_pointsOfInterest)
        if (i >= 0 && i < qint64(m_items.size()))
            kept.append(i);
    const qsizetype dropped = m_pointsOfInterest.size() - kept.size();
    if (dropped == 0)
        return;
    qCCritical(AppLog::subtitle).noquote() << QStringLiteral("兴趣点索引越界，已过滤 %1 项").arg(dropped);
    setPoints(std::move(kept));
    schedulePointsSave();
}

// Points are cue indices, and in a replaced document the same number may name quite different
// words, so they are cleared rather than filtered. The empty list is saved to the project.
void SubtitleStore::clearPointsOfInterestAfterReplace()
{
    if (m_pointsOfInterest.isEmpty())
        return;
    qCInfo(AppLog::subtitle).noquote()
        << QStringLiteral("字幕已替换，清空 %1 个兴趣点").arg(m_pointsOfInterest.size());
    setPoints({});
    schedulePointsSave();
}

// --- Import, export, copy ------------------------------------------------------------

QCoro::Task<SubtitleImportPreparation> SubtitleStore::prepareImport(QString filePath)
{
    // Reads and checks the picked file but shows and saves nothing; commitImport() does that later
    // with the result.
    const QString videoPath = openVideoPath();
    if (videoPath.isEmpty())
        throw KadrelError::fileIOFailed(L10nRuntime::text(L10nKeys::Message::needVideo));
    // Left empty when there is no player or its duration is not above zero. Otherwise rounded to
    // whole milliseconds: 12.3456 s becomes 12346.
    std::optional<qint64> durationMs;
    if (const CutPointPlayback *player = m_player.get(); player && player->duration() > 0)
        durationMs = qint64(std::llround(player->duration() * 1000.0));
    // Reading a file the user picked may be slow (a network folder): off the
    // interface thread, like every other file access of the store.
    auto work = [filePath, videoPath, durationMs]() {
        std::optional<SubtitleImportPreparation> prepared;
        // The exception itself is carried back, not its text, so the caller catches the type that
        // was thrown.
        std::exception_ptr failure;
        try {
            const SubtitleImportSource source = SubtitleImporter::read(filePath, videoPath, durationMs);
            prepared = SubtitleImportValidator::validate(source, videoPath, durationMs);
        } catch (...) {
            failure = std::current_exception();
        }
        return std::make_pair(std::move(prepared), failure);
    };
    QFuture<std::pair<std::optional<SubtitleImportPreparation>, std::exception_ptr>> future =
        QtConcurrent::run(m_pool.get(), std::move(work));
    auto outcome = co_await future;
    // From here on just locals are used, so this coroutine needs no check that the store still
    // exists.
    if (outcome.second)
        std::rethrow_exception(outcome.second);
    // Without a failure the optional was filled by the validator, so it can be read directly.
    co_return std::move(*outcome.first);
}

// Writes the reviewed document beside the video, then shows it, and returns the number of cues.
// The preparation is taken by value because the coroutine outlives the call that started it.
QCoro::Task<int> SubtitleStore::commitImport(SubtitleImportPreparation preparation)
{
    const QString videoPath = openVideoPath();
    if (videoPath.isEmpty())
        throw KadrelError::fileIOFailed(L10nRuntime::text(L10nKeys::Message::needVideo));
    // A review prepared for another video must not land in this one's folder.
    if (!preparation.document.video.path.isEmpty() && preparation.document.video.path != videoPath)
        throw KadrelError::fileIOFailed(L10nRuntime::text(L10nKeys::Message::needVideo));
    // A report with errors is refused before the write is queued, so the present subtitle file
    // stays untouched.
    if (preparation.report.errorCount() > 0)
        throw KadrelError::fileIOFailed(L10nRuntime::text(L10nKeys::Reason::subtitleFileCorrupted));
    const quint64 generation = m_videoGeneration;
    const QPointer<SubtitleStore> self(this);
    const std::shared_ptr<SubtitleDocumentRepository> repository = m_repository;
    const SubtitleDocument document = preparation.document;
    auto work = [repository, document, videoPath]() -> std::exception_ptr {
        try {
            if (!repository)
                throw KadrelError::fileIOFailed(QStringLiteral("no subtitle repository"));
            repository->save(document, videoPath);
            return nullptr;
        } catch (...) {
            return std::current_exception();
        }
    };
    QFuture<std::exception_ptr> future = QtConcurrent::run(m_pool.get(), std::move(work));
    const std::exception_ptr failure = co_await future;
    // Tested before `self`: a failed save must reach the caller even if the store is gone, and
    // rethrowing needs no member.
    if (failure)
        std::rethrow_exception(failure);
    // Counted from the local copy, so the number is right on each of the returns below.
    const int count = int(document.cues.size());
    if (!self)
        co_return count;
    if (!isStillFor(videoPath, generation)) {
        // Saved beside the video it was made for; the video open now keeps its own.
        qCInfo(AppLog::subtitle).noquote() << "import saved for a video no longer open; not adopted:" << videoPath;
        Q_EMIT staleResultDropped();
        co_return count;
    }
    // Adopted only after the save has succeeded, so what is shown is also on the disk.
    applyImportedDocument(document);
    co_return count;
}

// Tells whether an import would overwrite something. Points of interest are enough, since the
// import clears them. A loaded document counts only if it has cues; with none loaded, for example
// after a failed load, the file's existence decides.
bool SubtitleStore::importReplacesSubtitles() const
{
    if (!m_pointsOfInterest.isEmpty())
        return true;
    if (m_document)
        return !m_document->cues.empty();
    return m_fileExists;
}

void SubtitleStore::applyImportedDocument(const SubtitleDocument &document)
{
    // Saved for the open video: a document kept unsaved for it is older.
    const QString videoPath = openVideoPath();
    m_unsaved.forget(videoPath);
    showDocument(document);
}

// The open video's subtitles become `document`, as a file it has.
void SubtitleStore::showDocument(const SubtitleDocument &document)
{
    // The document is set first, because the current cue at the end is looked up in its timeline.
    setDocument(document);
    setFileExists(true);
    setLoadError(std::nullopt);
    setParseIssue(std::nullopt);
    clearPointsOfInterestAfterReplace();
    updateCurrentSubtitle();
}

// Keeps a document whose save failed, under its video's path. If that video is open the document
// is shown as well; otherwise checkSubtitleFile() brings it up when the video is opened again.
void SubtitleStore::keepUnsavedDocument(const QString &videoPath, const SubtitleDocument &document,
                                        const QString &reason)
{
    if (videoPath.isEmpty())
        return;
    qCWarning(AppLog::subtitle).noquote() << "subtitles kept unsaved for" << videoPath << ":" << reason;
    if (videoPath == openVideoPath()) {
        showDocument(document);
    }
    m_unsaved.keepFailed(videoPath, document, reason);
}

QList<UnsavedEdits::Item> SubtitleStore::unsavedEdits() const
{
    QList<Item> items;
    // The failure text is read without a test: this relies on failed() giving entries that have
    // one.
    for (const auto &unsaved : m_unsaved.failed())
        items.append({Kind::subtitles, SubtitleDocumentRepository::subtitlePath(unsaved.key), *unsaved.failure});
    return items;
}

void SubtitleStore::retryUnsaved()
{
    for (const auto &unsaved : m_unsaved.failed()) {
        // begin() gives the revision that finishUnsavedWrite() hands back, which ties the outcome
        // to this attempt.
        const quint64 revision = m_unsaved.begin(unsaved.key, unsaved.record);
        QCoro::Task<void> writing = writeUnsaved(unsaved.key, unsaved.record, revision);
        // The task is let go on purpose: a QCoro coroutine has already started and runs on after
        // its Task object is destroyed.
        Q_UNUSED(writing);
    }
}

// Path and document are taken by value: the caller's loop moves on while this waits, and
// references would dangle.
QCoro::Task<void> SubtitleStore::writeUnsaved(QString videoPath, SubtitleDocument document, quint64 revision)
{
    const QPointer<SubtitleStore> self(this);
    const std::shared_ptr<SubtitleDocumentRepository> repository = m_repository;
    auto work = [repository, document, videoPath]() -> std::optional<QString> {
        try {
            if (!repository)
                throw KadrelError::fileIOFailed(QStringLiteral("no subtitle repository"));
            repository->save(document, videoPath);
            return std::nullopt;
        } catch (const std::exception &error) {
            return describe(error);
        }
    };
    QFuture<std::optional<QString>> future = QtConcurrent::run(m_pool.get(), std::move(work));
    const std::optional<QString> failure = co_await future;
    // If the store is gone the write has still been tried; just the bookkeeping is left out.
    if (self)
        finishUnsavedWrite(videoPath, revision, failure);
}

void SubtitleStore::finishUnsavedWrite(const QString &videoPath, quint64 revision, const std::optional<QString> &failure)
{
    // Logged only when finish() returns true and the write had no error; a failed retry hands its
    // new reason to m_unsaved.
    if (m_unsaved.finish(videoPath, revision, failure) && !failure)
        qCInfo(AppLog::subtitle).noquote() << "subtitles kept unsaved are now written for" << videoPath;
}

// Writes on the calling thread and blocks until done, for callers that cannot wait for a
// coroutine. True means nothing is left unsaved.
bool SubtitleStore::saveAllNow()
{
    // What the worker still has to do (a retry, an import) ends first.
    m_pool->waitForDone();
    for (const auto &unsaved : m_unsaved.failed()) {
        const quint64 revision = m_unsaved.begin(unsaved.key, unsaved.record);
        std::optional<QString> failure;
        // Caught for each document, so one that cannot be written does not keep the rest from
        // being tried.
        try {
            if (!m_repository)
                throw KadrelError::fileIOFailed(QStringLiteral("no subtitle repository"));
            m_repository->save(unsaved.record, unsaved.key);
        } catch (const std::exception &error) {
            failure = describe(error);
        }
        finishUnsavedWrite(unsaved.key, revision, failure);
    }
    return m_unsaved.isEmpty();
}

QList<UnsavedEdits::Content> SubtitleStore::unsavedContents() const
{
    QList<Content> contents;
    for (const auto &unsaved : m_unsaved.failed()) {
        try {
            contents.append({Item{Kind::subtitles, SubtitleDocumentRepository::subtitlePath(unsaved.key),
                                  *unsaved.failure},
                             unsaved.record.encoded()});
        } catch (const std::exception &error) {
            // A document that cannot be encoded is left out, so this list may be shorter than the
            // one from unsavedEdits().
            qCWarning(AppLog::subtitle).noquote() << "unsaved subtitles cannot be encoded:" << error.what();
        }
    }
    return contents;
}

void SubtitleStore::discardUnsaved()
{
    for (const QString &videoPath : m_unsaved.discardFailed())
        qCWarning(AppLog::subtitle).noquote() << "unsaved subtitles given up for" << videoPath;
}

QMetaObject::Connection SubtitleStore::observeUnsaved(QObject *context, std::function<void()> onChange)
{
    return m_unsaved.observe(context, std::move(onChange));
}

// Writes the document in memory, not the file beside the video, so one kept unsaved is exported as
// shown. Runs on the calling thread and throws when there is no document.
void SubtitleStore::exportSubtitles(SubtitleExportFormat format, const QString &path) const
{
    if (!m_document)
        throw KadrelError::subtitleFileNotFound();
    SubtitleExporter::exportDocument(*m_document, format, path);
}

// No document gives nullopt, while a document without cues gives an empty string. Outside
// text-only mode a cue with a speaker gets the speaker's name by a localized pattern; one with no
// speaker or an empty name is copied as plain text.
std::optional<QString> SubtitleStore::copySubtitles(SubtitleCopyMode mode) const
{
    if (!m_document)
        return std::nullopt;
    QStringList lines;
    lines.reserve(qsizetype(m_items.size()));
    if (mode == SubtitleCopyMode::textOnly) {
        for (const SubtitleCue &cue : m_document->cues)
            lines.append(cue.text);
    } else {
        for (const SubtitleItem &item : m_items) {
            if (item.speaker && !item.speaker->isEmpty())
                lines.append(L10n::text(L10nKeys::Message::copyWithSpeaker, {*item.speaker, item.text}));
            else
                lines.append(item.text);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// False when no clipboard function is set or no document is loaded. An empty text is still copied
// and counts as success.
bool SubtitleStore::copySubtitlesToClipboard(SubtitleCopyMode mode) const
{
    if (!m_clipboard)
        return false;
    const std::optional<QString> text = copySubtitles(mode);
    if (!text)
        return false;
    m_clipboard(*text);
    return true;
}

void SubtitleStore::setPendingImport(std::optional<SubtitleImportPreparation> preparation)
{
    const bool wasSet = m_pendingImport.has_value();
    m_pendingImport = std::move(preparation);
    // Two preparations are not compared: replacing one with another always signals, and just going
    // from empty to empty stays silent.
    if (wasSet || m_pendingImport)
        Q_EMIT pendingImportChanged();
}

void SubtitleStore::setExportSheetPresented(bool presented)
{
    if (m_exportSheetPresented == presented)
        return;
    m_exportSheetPresented = presented;
    Q_EMIT exportSheetPresentedChanged();
}

void SubtitleStore::setManualRecognitionPresented(bool presented)
{
    if (m_manualPresented == presented)
        return;
    m_manualPresented = presented;
    Q_EMIT manualRecognitionPresentedChanged();
}

// --- Recognition state ------------------------------------------------------------

void SubtitleStore::attachRecognition(SubtitleRecognitionRunner *runner, CloudAccountStore *cloudAccount,
                                      BatchActivity *batch)
{
    m_recognition->attach(runner, cloudAccount, batch);
}

void SubtitleStore::attachBatch(BatchActivity *batch) { m_recognition->attachBatch(batch); }

std::optional<std::pair<int, int>> SubtitleStore::lastLogStep() const
{
    const QList<SubtitleLogEntry> &logs = m_recognition->logs();
    // An empty log has no last entry, so this return guards the reads below.
    if (logs.isEmpty())
        return std::nullopt;
    return std::make_pair(logs.last().step, logs.last().totalSteps);
}

QMetaObject::Connection SubtitleStore::observe(QObject *context, std::function<void()> onChange)
{
    // Tied to `context`: Qt drops the connection when that object is destroyed, so the callback
    // does not run after it.
    return connect(this, &SubtitleStore::recognitionActivityChanged, context,
                   [onChange = std::move(onChange)] { onChange(); });
}

std::optional<RecognitionBackend> SubtitleStore::sessionBackend() const
{
    const std::optional<RecognitionSession> &session = m_recognition->session();
    if (!session)
        return std::nullopt;
    return session->backend;
}

// These calls hand over to the controller, which owns the recognition state; its changes come back
// through the signals connected in the constructor.
void SubtitleStore::hideLogDialog() { m_recognition->hideLogDialog(); }
void SubtitleStore::revealLogDialog() { m_recognition->revealLogDialog(); }
void SubtitleStore::closeLogDialog() { m_recognition->closeLogDialog(); }
void SubtitleStore::handleLogSheetDismissed() { m_recognition->handleLogSheetDismissed(); }
void SubtitleStore::recognizeSubtitles() { m_recognition->recognizeSubtitles(); }
void SubtitleStore::confirmCloudPreflight() { m_recognition->confirmCloudPreflight(); }
void SubtitleStore::cancelCloudPreflight() { m_recognition->cancelCloudPreflight(); }
bool SubtitleStore::isRecognitionBusy() const { return m_recognition->isRecognitionBusy(); }
bool SubtitleStore::setRecognitionBackend(RecognitionBackend backend)
{
    return m_recognition->setRecognitionBackend(backend);
}
QCoro::Task<void> SubtitleStore::refreshResumableTask() { return m_recognition->refreshResumableTask(); }
void SubtitleStore::resumeTask() { m_recognition->resumeTask(); }
bool SubtitleStore::requestCancel(RecognitionCancelPlanner::Trigger trigger, std::function<void()> followUp)
{
    return m_recognition->requestCancel(trigger, std::move(followUp));
}
void SubtitleStore::confirmPendingCancel() { m_recognition->confirmPendingCancel(); }
void SubtitleStore::dismissPendingCancel() { m_recognition->dismissPendingCancel(); }
// A cancel with the video-switch trigger already filled in; `followUp` and the returned value pass
// through requestCancel() unchanged.
bool SubtitleStore::requestCancelForVideoSwitch(std::function<void()> followUp)
{
    return requestCancel(RecognitionCancelPlanner::Trigger::switchVideo, std::move(followUp));
}
void SubtitleStore::dismissCancelReport() { m_recognition->dismissCancelReport(); }
void SubtitleStore::beginCancelForQuit() { m_recognition->beginCancelForQuit(); }
