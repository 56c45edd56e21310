/*
 * Callers put jobs into a queue guarded by a mutex, and a single worker thread takes them from the
 * front, produces the bytes and writes them with the lock released. The result is then posted to
 * the waiters' own threads. One condition variable serves both directions: it wakes the worker for
 * new jobs or the stop request, and wakes flush() when a job ends.
 */
#include "Foundation/SerialFileWriter.h"

#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct Waiter {
    QPointer<QObject> receiver;
    SerialFileWriter::Completion done;
};

struct Job {
    QString path;
    SerialFileWriter::Producer produce;
    JsonFileWriter::Options options;
    std::vector<Waiter> waiters;
};

void deliver(std::vector<Waiter> &waiters, const std::optional<QString> &error)
{
    for (Waiter &waiter : waiters) {
        // The receiver cannot be destroyed while this runs: it flushes (and so
        // waits for this job to end) before it goes.
        QObject *receiver = waiter.receiver.data();
        // A null receiver, whether none was given or it is already destroyed, means the completion
        // is dropped.
        if (!receiver || !waiter.done)
            continue;
        QMetaObject::invokeMethod(
            receiver, [done = std::move(waiter.done), error] { done(error); }, Qt::QueuedConnection);
    }
}

} // namespace

struct SerialFileWriter::State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> queue;
    bool running = false; // a job is being written
    bool stopping = false;
    std::unique_ptr<QThread> thread;

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stopping || !queue.empty(); });
            if (queue.empty())
                return; // stopping, nothing left
            Job job = std::move(queue.front());
            queue.pop_front();
            // Set under the same lock as the pop, so flush() and isIdle() cannot see an empty
            // queue while this job is still unwritten.
            running = true;
            lock.unlock();

            std::optional<QString> error;
            try {
                const QByteArray bytes = job.produce();
                JsonFileWriter::writeBytes(job.path, bytes, job.options);
            } catch (const JsonWriteError &e) {
                error = e.message();
            } catch (const std::exception &e) {
                error = QStringLiteral("%1: %2").arg(job.path, QString::fromUtf8(e.what()));
            }
            // Posted before `running` is cleared: once flush() returns, the completions of the
            // finished writes are already in their receivers' event queues.
            deliver(job.waiters, error);

            lock.lock();
            running = false;
            changed.notify_all();
        }
    }
};

SerialFileWriter::SerialFileWriter() : m_state(std::make_shared<State>())
{
    // A plain pointer is enough, since the destructor waits for the thread before the state is
    // released.
    State *state = m_state.get();
    m_state->thread.reset(QThread::create([state] { state->run(); }));
    m_state->thread->setObjectName(QStringLiteral("SerialFileWriter"));
    m_state->thread->start();
}

SerialFileWriter::~SerialFileWriter()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->changed.notify_all();
    // The worker writes what is queued before it ends.
    m_state->thread->wait();
}

void SerialFileWriter::write(const QString &path, Producer produce, const JsonFileWriter::Options &options,
                             QObject *receiver, Completion done)
{
    Job job{path, std::move(produce), options, {}};
    {
        std::lock_guard lock(m_state->mutex);
        // With A, B queued, a new A leaves B, A, the latter carrying both A waiters. A job already
        // running is no longer in the queue, so it finishes and the new one follows.
        for (auto it = m_state->queue.begin(); it != m_state->queue.end(); ++it) {
            if (it->path == path) {
                // Not started yet: the newer state replaces it, and whoever
                // waited for it hears of the newer write instead.
                job.waiters = std::move(it->waiters);
                m_state->queue.erase(it);
                break;
            }
        }
        job.waiters.push_back({QPointer<QObject>(receiver), std::move(done)});
        m_state->queue.push_back(std::move(job));
    }
    m_state->changed.notify_all();
}

void SerialFileWriter::flush()
{
    std::unique_lock lock(m_state->mutex);
    // Writes that other threads ask for meanwhile prolong the wait. Calling this from a producer
    // would never return, as `running` stays true until that producer ends.
    m_state->changed.wait(lock, [this] { return m_state->queue.empty() && !m_state->running; });
}

bool SerialFileWriter::isIdle() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->queue.empty() && !m_state->running;
}
