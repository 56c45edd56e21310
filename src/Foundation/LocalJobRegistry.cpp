/*
 * Tracks running jobs in a map keyed by id, with the files and folders each would leave behind,
 * and clears these up on quitting. A Job is a move-only handle that forwards to the registry under
 * its id, and ending it erases the entry. While shutDown waits, jobs that end hand their paths to
 * the sweep lists; shutDown then deletes those, together with the paths of jobs still running. One
 * mutex guards this shared state and is released before tokens are cancelled, files deleted or the
 * event loop run.
 */
#include "Foundation/LocalJobRegistry.h"

#include "Foundation/AppLog.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

LocalJobRegistry::Job::Job(LocalJobRegistry *registry, quint64 id, CancellationToken quitToken)
    : m_registry(registry), m_id(id), m_quitToken(std::move(quitToken))
{
}

// The source is left without a registry, so its destructor ends nothing and the entry is ended
// once, by the new holder.
LocalJobRegistry::Job::Job(Job &&other) noexcept
    : m_registry(std::exchange(other.m_registry, nullptr)),
      m_id(std::exchange(other.m_id, 0)),
      m_quitToken(std::exchange(other.m_quitToken, CancellationToken::none()))
{
}

LocalJobRegistry::Job &LocalJobRegistry::Job::operator=(Job &&other) noexcept
{
    if (this != &other) {
        // The job held until now ends first. Otherwise its entry would stay in the map with no
        // handle to end it, and shutDown would wait for it up to the limit.
        end();
        m_registry = std::exchange(other.m_registry, nullptr);
        m_id = std::exchange(other.m_id, 0);
        m_quitToken = std::exchange(other.m_quitToken, CancellationToken::none());
    }
    return *this;
}

LocalJobRegistry::Job::~Job()
{
    end();
}

void LocalJobRegistry::Job::setPartialFiles(const QStringList &paths)
{
    if (m_registry)
        m_registry->setPartialFiles(m_id, paths);
}

void LocalJobRegistry::Job::keepFiles()
{
    // Only the file list is emptied. Made folders stay recorded, and rmdir spares them while they
    // hold the kept files.
    setPartialFiles({});
}

void LocalJobRegistry::Job::addMadeFolders(const QStringList &folders)
{
    if (m_registry && !folders.isEmpty())
        m_registry->addMadeFolders(m_id, folders);
}

void LocalJobRegistry::Job::discardFiles()
{
    if (m_registry)
        m_registry->discardPartialFiles(m_id);
}

void LocalJobRegistry::Job::end()
{
    // Clearing m_registry first makes a second end(), or the destructor after it, do nothing.
    if (auto *registry = std::exchange(m_registry, nullptr))
        registry->end(m_id);
}

LocalJobRegistry::~LocalJobRegistry() = default;

LocalJobRegistry &LocalJobRegistry::shared()
{
    // Never destroyed: jobs of detached work may end after main has returned.
    static auto *instance = new LocalJobRegistry();
    return *instance;
}

LocalJobRegistry::Job LocalJobRegistry::begin(const QStringList &partialFiles)
{
    CancellationToken quitToken;
    quint64 id = 0;
    bool quitting = false;
    {
        QMutexLocker lock(&m_mutex);
        id = m_nextId++;
        m_entries.emplace(id, Entry{quitToken, partialFiles, {}});
        // Read under the same lock that adds the entry, so no job slips through: either shutDown
        // finds the entry and cancels its token, or the flag is already set and the job is
        // cancelled below.
        quitting = m_quitting;
        if (quitting)
            ++m_stoppedCount;
    }
    // Work that starts while the application quits stops at once.
    if (quitting)
        quitToken.cancel();
    return Job(this, id, quitToken);
}

int LocalJobRegistry::runningCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_entries.size());
}

void LocalJobRegistry::setPartialFiles(quint64 id, const QStringList &paths)
{
    QMutexLocker lock(&m_mutex);
    if (const auto it = m_entries.find(id); it != m_entries.end())
        it->second.partialFiles = paths;
}

void LocalJobRegistry::addMadeFolders(quint64 id, const QStringList &folders)
{
    QMutexLocker lock(&m_mutex);
    if (const auto it = m_entries.find(id); it != m_entries.end())
        it->second.madeFolders += folders;
}

void LocalJobRegistry::discardPartialFiles(quint64 id)
{
    QStringList files;
    {
        QMutexLocker lock(&m_mutex);
        if (const auto it = m_entries.find(id); it != m_entries.end())
            files = std::exchange(it->second.partialFiles, {});
    }
    for (const QString &file : std::as_const(files))
        QFile::remove(file);
}

void LocalJobRegistry::end(quint64 id)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    // Paths are collected only while quitting; at other times an ending job leaves its files where
    // they are.
    if (m_quitting) {
        m_sweep += it->second.partialFiles;
        m_sweepFolders += it->second.madeFolders;
    }
    m_entries.erase(it);
    // Queued because the job may end on another thread than the loop's. Posting under the mutex
    // keeps shutDown from clearing m_waiter and destroying the loop in between.
    if (m_entries.empty() && m_waiter)
        QMetaObject::invokeMethod(m_waiter.data(), &QEventLoop::quit, Qt::QueuedConnection);
}

LocalJobRegistry::ShutdownReport LocalJobRegistry::shutDown(std::chrono::milliseconds limit)
{
    std::vector<CancellationToken> running;
    {
        QMutexLocker lock(&m_mutex);
        m_quitting = true;
        m_sweep.clear();
        m_sweepFolders.clear();
        // begin() adds to this while quitting: 3 jobs running now and 1 begun during the wait are
        // reported as 4.
        m_stoppedCount = int(m_entries.size());
        for (const auto &[id, entry] : m_entries)
            running.push_back(entry.quitToken);
    }
    if (!running.empty())
        qCInfo(AppLog::general) << "stopping" << running.size() << "local job(s) for quitting";
    for (CancellationToken &token : running)
        token.cancel();

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    {
        QMutexLocker lock(&m_mutex);
        // Set before the count is read: a last job ending after that check still posts its quit,
        // which waits in the event queue until exec handles it.
        m_waiter = &loop;
    }
    if (runningCount() > 0) {
        deadline.start(limit);
        // The windows stay inert: only the work's own events (process exits,
        // timers, queued wake-ups) are handled.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    ShutdownReport report;
    QStringList partial;
    QStringList folders;
    {
        QMutexLocker lock(&m_mutex);
        m_waiter = nullptr;
        report.stopped = m_stoppedCount;
        report.allEnded = m_entries.empty();
        partial = std::exchange(m_sweep, {});
        folders = std::exchange(m_sweepFolders, {});
        // Work still running past the limit gets its files removed all the same:
        // the process is about to end and nothing will finish them.
        for (auto &[id, entry] : m_entries) {
            // Taking the lists leaves a job that outlives the limit nothing to discard later.
            partial += std::exchange(entry.partialFiles, {});
            folders += std::exchange(entry.madeFolders, {});
        }
        m_quitting = false;
        m_stoppedCount = 0;
    }
    partial.removeDuplicates();
    for (const QString &path : std::as_const(partial)) {
        // A path whose file was never created is skipped and not reported.
        if (QFileInfo(path).isFile() && QFile::remove(path))
            report.removedFiles.append(path);
    }
    // Deepest first, so that a folder made inside another made one empties it;
    // rmdir never removes a folder that holds anything.
    folders.removeDuplicates();
    // A nested path is longer than its parent's, so length stands in for depth: "/out/a/b" (8
    // characters) comes before "/out/a" (6).
    std::sort(folders.begin(), folders.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &folder : std::as_const(folders)) {
        if (QFileInfo(folder).isDir() && QDir().rmdir(folder))
            report.removedFolders.append(folder);
    }
    if (!report.allEnded)
        qCWarning(AppLog::general) << "local work still running after" << limit.count() << "ms";
    if (!report.removedFiles.isEmpty())
        qCInfo(AppLog::general).noquote() << "removed partial files:" << report.removedFiles.join(QStringLiteral(", "));
    if (!report.removedFolders.isEmpty())
        qCInfo(AppLog::general).noquote() << "removed empty folders:" << report.removedFolders.join(QStringLiteral(", "));
    return report;
}
