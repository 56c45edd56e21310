/*
 * Keeps the window, file list, selection and chosen operation of a batch and announces changes to
 * them. The setters compare, store and then emit, so listeners read the new value and an equal one
 * raises no signal. open() clears the old state through reset(), lists the folder of the current
 * video and fills files and selection before showing the window. reset() cancels both tokens and
 * raises the run generation, which setStatus() checks to drop late writes. The specific signals
 * are also forwarded to stateChanged, the one that observe() listens to.
 */
#include "Stores/Batch/BatchStore.h"

#include "Foundation/AppLog.h"
#include "Stores/ToastStore.h"
#include "Stores/Video/ProjectStore.h"
#include "Stores/Video/VideoStore.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

BatchStore::BatchStore(QList<std::shared_ptr<BatchOperation>> operations, QObject *parent)
    : QObject(parent), m_operations(std::move(operations))
{
    // The first operation is preselected without a signal; with an empty list the selection stays
    // unset and selectedBatchOperation() returns null.
    if (!m_operations.isEmpty())
        m_selectedOperationID = m_operations.first()->id();
    // Every specific change is also a change of the whole, for the header's view.
    for (auto signal : {&BatchStore::isWindowPresentedChanged, &BatchStore::stepChanged, &BatchStore::filesChanged,
                        &BatchStore::selectionChanged, &BatchStore::selectedOperationIDChanged,
                        &BatchStore::itemStatusesChanged, &BatchStore::runStateChanged,
                        &BatchStore::pendingConfirmationChanged, &BatchStore::pendingCancelMessageChanged,
                        &BatchStore::cancelOutcomeChanged})
        connect(this, signal, this, &BatchStore::stateChanged);
}

BatchStore::~BatchStore()
{
    // Running tasks see the store gone and stop touching it.
    if (m_readinessToken)
        m_readinessToken->cancel();
    if (m_batchToken)
        m_batchToken->cancel();
}

void BatchStore::attach(VideoStore *videoStore) { m_videoStore = videoStore; }

void BatchStore::attach(ToastStore *toastStore) { m_toastStore = toastStore; }

// --- Derived ---------------------------------------------------------------------------

std::shared_ptr<BatchOperation> BatchStore::selectedBatchOperation() const
{
    if (!m_selectedOperationID)
        return nullptr;
    // An id that matches no operation ends in null, because setSelectedOperationID() takes any id
    // unchecked. Callers have to test the result.
    for (const auto &operation : m_operations) {
        if (operation->id() == *m_selectedOperationID)
            return operation;
    }
    return nullptr;
}

QList<BatchFileItem> BatchStore::batchFiles() const
{
    QList<BatchFileItem> selected;
    // Walking the file list, not the set, gives the list order and leaves out selected paths that
    // have no file here, which setSelected() does not refuse.
    for (const BatchFileItem &file : m_files) {
        if (m_selectedFilePaths.contains(file.filePath))
            selected.append(file);
    }
    return selected;
}

// --- Window, folder, selection -----------------------------------------------------

void BatchStore::open()
{
    // Checked before reset(), which would cancel the run. While one is active, opening merely
    // brings its window back.
    if (m_isRunning) {
        if (!m_isWindowPresented)
            revealWindow();
        return;
    }
    if (!m_videoStore)
        return;
    // Runs before the path is looked at, so with no video open the previous batch is cleared all
    // the same and the window flag stays as it was.
    reset();
    const QString videoPath = m_videoStore->videoPath();
    if (videoPath.isEmpty())
        return;
    const QString folder = QFileInfo(videoPath).absolutePath();
    m_directoryPath = folder;
    QList<BatchFileItem> found = discoverVideoFiles(folder);
    if (found.isEmpty())
        Q_EMIT filesChanged(); // the folder changed even though the list stays empty
    QSet<QString> all;
    for (const BatchFileItem &file : found) {
        if (!file.unreadableName)
            all.insert(file.filePath);
    }
    // Taken now because the list is moved away on the next line and the log line still needs its
    // size.
    const qsizetype count = found.size();
    setFiles(std::move(found));
    setSelection(std::move(all));
    setWindowPresented(true);
    qCInfo(AppLog::general).noquote() << QStringLiteral("批量处理: 目录 %1 发现 %2 个视频文件").arg(folder).arg(count);
}

QList<BatchFileItem> BatchStore::discoverVideoFiles(const QString &directory)
{
    const QDir folder(directory);
    // Read by the names' own bytes: a listing of decoded names would lose a
    // name that is not valid UTF-8 without a word (its decoded path reaches no
    // file, so it would look like something that is not a file).
    DIR *stream = folder.exists() ? ::opendir(QFile::encodeName(folder.absolutePath()).constData()) : nullptr;
    if (!stream) {
        qCCritical(AppLog::general).noquote()
            << QStringLiteral("批量处理: 读取目录失败: %1").arg(QStringLiteral("cannot list %1").arg(directory));
        return {};
    }
    // Closes the directory on every way out. The descriptor that dirfd() returns below belongs to
    // this stream and must not be closed separately.
    const std::unique_ptr<DIR, int (*)(DIR *)> closing(stream, &::closedir);
    // As the folder's sibling list: files only, hidden entries and folders left
    // out, in the listing's order so that the stable sort keeps it for equal names.
    QList<BatchFileItem> items;
    while (const dirent *entry = ::readdir(stream)) {
        // Copies the name, since the entry may be overwritten by the next readdir().
        const QByteArray rawName(entry->d_name);
        if (rawName.startsWith('.'))
            continue;
        const QString name = QFile::decodeName(rawName);
        if (!ProjectStore::isVideoFileName(name))
            continue;
        // Asked through the real name, so an unreadable name still shows what it is.
        struct stat attributes;
        // Looked up relative to the open directory. Flags of 0 follow symbolic links, so a link to
        // a regular file is listed, while a broken link or one to a folder is passed over.
        if (::fstatat(::dirfd(stream), rawName.constData(), &attributes, 0) != 0 || !S_ISREG(attributes.st_mode))
            continue;
        const qint64 size = attributes.st_size > 0 ? qint64(attributes.st_size) : 0;
        // A name is readable if decoding and encoding give the same bytes back. Under UTF-8 a lone
        // byte FF decodes to U+FFFD, which encodes as EF BF BD, so the comparison fails and the
        // file is marked.
        const bool unreadable = QFile::encodeName(name) != rawName;
        items.append(BatchFileItem{folder.absoluteFilePath(name), name, size, unreadable});
    }
    // Compared as the sibling list compares (sort keys would ignore the case rule
    // where the collator has no ICU).
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(items.begin(), items.end(), [&](const BatchFileItem &a, const BatchFileItem &b) {
        return collator.compare(a.fileName, b.fileName) < 0;
    });
    return items;
}

void BatchStore::revealWindow()
{
    // Without a run this does nothing, so a late click on a background indicator cannot open an
    // empty or finished batch.
    if (m_isRunning)
        setWindowPresented(true);
}

void BatchStore::hideToBackground()
{
    if (!m_isRunning)
        return;
    setWindowPresented(false);
    qCInfo(AppLog::general) << "批量处理窗口转入后台，任务继续执行";
}

void BatchStore::handleSheetDismissed()
{
    // After hideToBackground() or close() the flag is already false, and the dismissal that
    // follows must not act again: if the run had ended meanwhile, it would reach close() and wipe
    // the results.
    if (!m_isWindowPresented)
        return;
    if (m_isRunning)
        hideToBackground();
    else
        close();
}

// Unlike hideToBackground(), this ends a run and drops files, selection and statuses. The chosen
// operation survives, as reset() does not touch it.
void BatchStore::close()
{
    if (m_isRunning && m_batchToken)
        m_batchToken->cancel();
    reset();
    setWindowPresented(false);
}

void BatchStore::reset()
{
    // Raised before the tokens are cancelled, so whatever runs in response to a cancellation
    // already counts as stale. m_liveRuns is left alone on purpose of the count: with one run
    // still returning, it is 1 against 0 once m_isRunning is false, and isWindingDown() reports
    // true.
    ++m_runGeneration;
    if (m_readinessToken) {
        m_readinessToken->cancel();
        m_readinessToken.reset();
    }
    if (m_batchToken) {
        m_batchToken->cancel();
        m_batchToken.reset();
    }
    setPendingConfirmation(std::nullopt);
    m_pendingStart.reset();
    setPendingCancel(std::nullopt, std::nullopt);
    setCancelOutcome(std::nullopt);
    setStep(BatchStep::selectFiles);
    setFiles({});
    setSelection({});
    m_directoryPath.clear();
    setItemStatuses({});
    m_startedAt.reset();
    m_finishedAt.reset();
    // Comes after the two times are cleared, because they have no signal of their own and
    // listeners of runStateChanged read them.
    setRunState(false, false);
}

void BatchStore::selectAll()
{
    QSet<QString> all;
    for (const BatchFileItem &file : m_files) {
        if (!file.unreadableName)
            all.insert(file.filePath);
    }
    setSelection(std::move(all));
}

void BatchStore::deselectAll() { setSelection({}); }

void BatchStore::setSelected(const QString &filePath, bool selected)
{
    // A file whose name no path can reach is shown, never chosen.
    const auto named = [&](bool unreadable) {
        return std::any_of(m_files.cbegin(), m_files.cend(), [&](const BatchFileItem &file) {
            return file.filePath == filePath && file.unreadableName == unreadable;
        });
    };
    // Different names can decode to the same path, so a path is refused only if no readable file
    // shares it. Deselecting is always allowed.
    if (selected && named(true) && !named(false))
        return;
    QSet<QString> paths = m_selectedFilePaths;
    if (selected)
        paths.insert(filePath);
    else
        paths.remove(filePath);
    setSelection(std::move(paths));
}

void BatchStore::setSelectedOperationID(std::optional<QString> id)
{
    if (id == m_selectedOperationID)
        return;
    m_selectedOperationID = std::move(id);
    Q_EMIT selectedOperationIDChanged();
}

void BatchStore::goToOperationSelection()
{
    // The second step needs at least one selected file; going back needs no such condition.
    if (m_selectedFilePaths.isEmpty() || m_step == BatchStep::chooseOperation)
        return;
    setStep(BatchStep::chooseOperation);
}

void BatchStore::backToFileSelection() { setStep(BatchStep::selectFiles); }

// --- The header's view ------------------------------------------------------------

std::optional<BatchActivity::Operation> BatchStore::selectedOperation() const
{
    const auto operation = selectedBatchOperation();
    if (!operation)
        return std::nullopt;
    return Operation{operation->id(), operation->title()};
}

std::optional<QString> BatchStore::indicatorProgressText(double progress) const
{
    const auto operation = selectedBatchOperation();
    if (!operation)
        return percentText(progress);
    return operation->indicatorProgressText(progress);
}

std::optional<BatchActivity::RunningFile> BatchStore::runningFile() const
{
    const auto file = currentRunningFile();
    if (!file)
        return std::nullopt;
    // A running file without a known progress is reported as 0, not left out.
    return RunningFile{file->fileName, currentRunningProgress().value_or(0)};
}

QMetaObject::Connection BatchStore::observe(QObject *context, std::function<void()> onChange)
{
    // The context ends the connection when it is destroyed, so an observer needs to disconnect
    // only if it wants to stop earlier.
    return connect(this, &BatchStore::stateChanged, context, [onChange = std::move(onChange)] { onChange(); });
}

// --- Setters ----------------------------------------------------------------------

void BatchStore::setWindowPresented(bool presented)
{
    if (presented == m_isWindowPresented)
        return;
    m_isWindowPresented = presented;
    Q_EMIT isWindowPresentedChanged();
}

void BatchStore::setStep(BatchStep step)
{
    if (step == m_step)
        return;
    m_step = step;
    Q_EMIT stepChanged();
}

void BatchStore::setFiles(QList<BatchFileItem> files)
{
    if (files == m_files)
        return;
    m_files = std::move(files);
    Q_EMIT filesChanged();
}

void BatchStore::setSelection(QSet<QString> paths)
{
    if (paths == m_selectedFilePaths)
        return;
    m_selectedFilePaths = std::move(paths);
    Q_EMIT selectionChanged();
}

void BatchStore::setItemStatuses(QHash<QString, BatchItemStatus> statuses)
{
    if (statuses == m_itemStatuses)
        return;
    m_itemStatuses = std::move(statuses);
    Q_EMIT itemStatusesChanged();
}

void BatchStore::setStatus(qint64 generation, const QString &filePath, const BatchItemStatus &status)
{
    // A task from before a reset() still holds the old number: started under 4, it finds 5 here
    // and its status is dropped.
    if (generation != m_runGeneration)
        return;
    auto it = m_itemStatuses.find(filePath);
    // Repeated equal statuses stop here, which spares listeners a signal for each progress report
    // that changes nothing.
    if (it != m_itemStatuses.end() && *it == status)
        return;
    m_itemStatuses.insert(filePath, status);
    Q_EMIT itemStatusesChanged();
}

void BatchStore::setRunState(bool running, bool finished)
{
    if (running == m_isRunning && finished == m_isFinished)
        return;
    // Both flags are stored before the one signal, so no listener sees a half-made change such as
    // running and finished together.
    m_isRunning = running;
    m_isFinished = finished;
    Q_EMIT runStateChanged();
}

void BatchStore::setPendingConfirmation(std::optional<BatchStartConfirmation> confirmation)
{
    if (confirmation == m_pendingConfirmation)
        return;
    m_pendingConfirmation = std::move(confirmation);
    Q_EMIT pendingConfirmationChanged();
}

void BatchStore::setPendingCancel(std::optional<QString> message, std::optional<BatchCancelContext> context)
{
    // Stored before the comparison, since the same message can come with a new context. That
    // context has no public getter, so replacing it needs no signal.
    m_pendingCancelContext = std::move(context);
    if (message == m_pendingCancelMessage)
        return;
    m_pendingCancelMessage = std::move(message);
    Q_EMIT pendingCancelMessageChanged();
}

void BatchStore::setCancelOutcome(std::optional<BatchCancelContext> context)
{
    std::optional<RecognitionBackend> backend;
    std::optional<SubtitleCancelBillingTier> tier;
    std::optional<qint64> frozen;
    // No context leaves all three values empty, which is how reset() clears the outcome of an
    // earlier cancellation.
    if (context) {
        backend = context->backend;
        tier = context->tier;
        frozen = context->frozenPoints;
    }
    // The three values are compared and replaced as a set, so a change in one or in all of them
    // gives a single signal.
    if (backend == m_cancelledBackend && tier == m_cancelledTier && frozen == m_cancelledFrozenPoints)
        return;
    m_cancelledBackend = backend;
    m_cancelledTier = tier;
    m_cancelledFrozenPoints = frozen;
    Q_EMIT cancelOutcomeChanged();
}
