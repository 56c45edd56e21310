#pragma once

#include "Foundation/CancellationToken.h"

#include <QMutex>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <map>

class QEventLoop;

// The work this process does on its own machine that quitting must not leave
// behind: every child process (ffmpeg, ffprobe) and every job that writes a file
// it only completes at its end (the waveform's "waveform.tmp.wav", the
// temporary of a proxy or an export output being written).
//
// Work registers by holding a Job for as long as it runs. Quitting calls
// `shutDown`: every job's quit token is cancelled (a job begun while it waits is
// cancelled at once), the event loop runs without user input until all jobs have
// ended or the limit passes, and then the partial files of every job stopped this
// way are removed, then the folders those jobs made that are left empty. A job
// that completed its files says so with `keepFiles()` first, so nothing
// finished is ever removed. The child processes react to their
// quit token as to any cancellation: SIGTERM, then SIGKILL after their grace.
//
// One registry serves the whole process (`shared()`), as its child processes do:
// the runners register there without being handed anything. Jobs may begin and
// end on any thread; `shutDown` runs on the thread of the application's event loop.
class LocalJobRegistry
{
public:
    // How long quitting waits for local work: the runners escalate to SIGKILL 2 s
    // after SIGTERM, and the process is reaped shortly after.
    static constexpr std::chrono::milliseconds quitWaitLimit{3000};

    // One unit of running work; it ends when destroyed (or on `end()`).
    class Job
    {
    public:
        Job() = default;
        Job(Job &&other) noexcept;
        Job &operator=(Job &&other) noexcept;
        ~Job();
        Job(const Job &) = delete;
        Job &operator=(const Job &) = delete;

        // Cancelled when the application quits; already cancelled for a job begun
        // while quitting. A job without a registry never is.
        CancellationToken quitToken() const { return m_quitToken; }
        // Files that are incomplete until the job has finished them. A job stopped
        // by quitting has them removed after it ended.
        void setPartialFiles(const QStringList &paths);
        // The partial files are complete (or were moved into place): never removed.
        void keepFiles();
        // Folders the work made for its files. Quitting removes those left
        // empty once the partial files are gone; a folder holding anything stays.
        void addMadeFolders(const QStringList &folders);
        // The work was given up (the user cancelled it): its partial files are
        // removed now, so no incomplete output is left behind.
        void discardFiles();
        void end();

    private:
        friend class LocalJobRegistry;
        Job(LocalJobRegistry *registry, quint64 id, CancellationToken quitToken);

        LocalJobRegistry *m_registry = nullptr;
        quint64 m_id = 0;
        CancellationToken m_quitToken = CancellationToken::none();
    };

    // What a shut-down did.
    struct ShutdownReport {
        int stopped = 0;           // jobs running when it began or begun while it waited
        bool allEnded = true;      // every one ended within the limit
        QStringList removedFiles;  // partial files that existed and were removed
        QStringList removedFolders; // made folders that were left empty and were removed
    };

    LocalJobRegistry() = default;
    ~LocalJobRegistry();
    LocalJobRegistry(const LocalJobRegistry &) = delete;
    LocalJobRegistry &operator=(const LocalJobRegistry &) = delete;

    static LocalJobRegistry &shared();

    Job begin(const QStringList &partialFiles = {});
    int runningCount() const;

    // Stops all local work for quitting (see the class comment) and waits for it
    // at most `limit`. Afterwards the registry accepts work as before.
    ShutdownReport shutDown(std::chrono::milliseconds limit = quitWaitLimit);

private:
    struct Entry {
        CancellationToken quitToken;
        QStringList partialFiles;
        QStringList madeFolders;
    };

    void setPartialFiles(quint64 id, const QStringList &paths);
    void addMadeFolders(quint64 id, const QStringList &folders);
    void discardPartialFiles(quint64 id);
    void end(quint64 id);

    mutable QMutex m_mutex;
    std::map<quint64, Entry> m_entries;
    quint64 m_nextId = 1;
    bool m_quitting = false;
    int m_stoppedCount = 0;
    QStringList m_sweep; // partial files of jobs that ended while quitting
    QStringList m_sweepFolders; // the folders those jobs made
    QPointer<QEventLoop> m_waiter;
};
