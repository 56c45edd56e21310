#include "Services/MovIndexCache.h"

#include "Foundation/FileStamp.h"

#include <QList>

#include <chrono>
#include <future>
#include <mutex>

namespace MovIndexCache {

namespace {

struct Kept {
    FileStamp stamp;
    std::shared_ptr<const Index> index; // null: the file has no index to read
    qint64 bytes = 0;
};

// A read under way, which others asking for the same state wait for.
struct Reading {
    FileStamp stamp;
    std::shared_future<std::shared_ptr<const Index>> done;
};

struct Cache {
    std::mutex mutex;
    QList<Kept> kept; // the latest first
    QList<Reading> reading;
    std::function<qint64()> clock;
};

Cache &cache()
{
    static Cache shared;
    return shared;
}

qint64 systemNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// What an index holds in memory: its bytes and its video's samples spread out.
qint64 bytesOf(const std::shared_ptr<const Index> &index)
{
    if (!index)
        return 0;
    qint64 bytes = index->file.movie.moov.size();
    if (index->video)
        bytes += qint64(index->video->track.samples.size()) * qint64(sizeof(MovSampleTable::Sample))
            + index->video->track.configuration.size();
    return bytes;
}

std::shared_ptr<const Index> readFromDisk(const QString &path)
{
    std::optional<MovBoxes::MovieFile> file = MovBoxes::readMovieFile(path);
    if (!file)
        return nullptr;
    std::optional<MovSampleTable::VideoTrack> video = MovSampleTable::soleVideo(file->movie.moov, file->fileSize);
    return std::make_shared<const Index>(Index{std::move(*file), std::move(video)});
}

void keep(Cache &shared, const FileStamp &stamp, const std::shared_ptr<const Index> &index)
{
    const qint64 bytes = bytesOf(index);
    if (bytes > keptBytes)
        return;
    // An older state of the same file is of no more use.
    shared.kept.removeIf([&stamp](const Kept &kept) {
        return kept.stamp.device == stamp.device && kept.stamp.inode == stamp.inode;
    });
    shared.kept.prepend(Kept{stamp, index, bytes});
    qint64 total = 0;
    for (qsizetype n = 0; n < shared.kept.size(); ++n) {
        total += shared.kept.at(n).bytes;
        if (n >= keptFiles || total > keptBytes) {
            shared.kept.resize(n);
            break;
        }
    }
}

} // namespace

std::shared_ptr<const Index> read(const QString &path)
{
    Cache &shared = cache();
    std::unique_lock lock(shared.mutex);
    const std::function<qint64()> clock = shared.clock;
    lock.unlock();
    // Taken before the file is looked at: its last change is judged against
    // a moment no later than the state read.
    const qint64 now = clock ? clock() : systemNow();
    const FileStamp stamp = FileStamp::of(path);
    // A change as recent as the grain of the file's times could be followed
    // by another that leaves them as they are: such an index is not kept.
    // The change time is the system's own (the modification time is
    // whatever a camera's clock or a copy that keeps it says), and every
    // write moves it.
    const bool settled = stamp.exists && stamp.changedNs <= now - settleNs;
    if (!settled)
        return readFromDisk(path);
    lock.lock();
    for (qsizetype n = 0; n < shared.kept.size(); ++n) {
        if (shared.kept.at(n).stamp == stamp) {
            const Kept found = shared.kept.at(n);
            shared.kept.move(n, 0);
            return found.index;
        }
    }
    for (const Reading &reading : std::as_const(shared.reading)) {
        if (reading.stamp == stamp) {
            const std::shared_future<std::shared_ptr<const Index>> done = reading.done;
            lock.unlock();
            return done.get();
        }
    }
    std::promise<std::shared_ptr<const Index>> promise;
    shared.reading.append(Reading{stamp, promise.get_future().share()});
    lock.unlock();

    std::shared_ptr<const Index> index;
    std::exception_ptr failure;
    try {
        index = readFromDisk(path);
    } catch (...) {
        failure = std::current_exception();
    }
    // Kept only for the state it was read in: a file written meanwhile is
    // read again by whoever asks next.
    const bool unchanged = FileStamp::of(path) == stamp;

    lock.lock();
    shared.reading.removeIf([&stamp](const Reading &reading) { return reading.stamp == stamp; });
    if (!failure && unchanged)
        keep(shared, stamp, index);
    lock.unlock();
    if (failure) {
        promise.set_exception(failure);
        std::rethrow_exception(failure);
    }
    promise.set_value(index);
    return index;
}

void setClock(std::function<qint64()> clock)
{
    Cache &shared = cache();
    const std::lock_guard lock(shared.mutex);
    shared.clock = std::move(clock);
}

} // namespace MovIndexCache
