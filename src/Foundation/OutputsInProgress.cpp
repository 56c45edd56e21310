#include "Foundation/OutputsInProgress.h"

#include "Foundation/AppDataFolder.h"
#include "Foundation/AppLog.h"
#include "Foundation/BoundedFileRead.h"
#include "Foundation/JsonFileWriter.h"
#include "Foundation/JsonInput.h"
#include "Foundation/SaveTemporary.h"
#include "Foundation/StaleSaveTemporaries.h"
#include "Foundation/SystemErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using OutputsInProgress::Entry;

// Far above any real record: a few hundred bytes per output being written.
constexpr qint64 recordLimit = 4 * 1024 * 1024;
const char *const outputsKey = "outputs";
const char *const outputKey = "output";
const char *const temporaryKey = "temporary";
const char *const deviceKey = "device";
const char *const inodeKey = "inode";

// Every change of the record in this process is read, changed and written
// under this lock. Never destroyed: an output may end on a worker while the
// program exits.
QMutex &recordMutex()
{
    static auto *const mutex = new QMutex;
    return *mutex;
}

struct Record {
    QList<Entry> entries;
    // Entries of a form this version does not remove anything for (an older
    // version's bare output paths, an entry missing its file's identity):
    // kept only until the record is next written.
    QStringList unusable;
};

std::optional<Entry> readEntry(const nlohmann::json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto output = value.find(outputKey);
    const auto temporary = value.find(temporaryKey);
    const auto device = value.find(deviceKey);
    const auto inode = value.find(inodeKey);
    if (output == value.end() || !output->is_string() || temporary == value.end() || !temporary->is_string()
        || device == value.end() || !device->is_number_unsigned() || inode == value.end()
        || !inode->is_number_unsigned())
        return std::nullopt;
    Entry entry;
    entry.output = JsonInput::text(output->get_ref<const std::string &>());
    entry.temporary = JsonInput::text(temporary->get_ref<const std::string &>());
    entry.device = dev_t(device->get<std::uint64_t>());
    entry.inode = ino_t(inode->get<std::uint64_t>());
    if (entry.temporary.isEmpty() || !QFileInfo(entry.temporary).isAbsolute())
        return std::nullopt;
    return entry;
}

// One entry per temporary being written. A record that is missing holds none;
// one that cannot be read is logged and holds none, and the next change
// replaces it.
Record readRecord(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {};
    const BoundedFileRead read = BoundedFileRead::read(path, recordLimit);
    if (!read.ok()) {
        qCWarning(AppLog::exportLog).noquote()
            << QStringLiteral("outputs in progress: the record cannot be read: %1").arg(read.description());
        return {};
    }
    const nlohmann::json document = JsonInput::parseOrDiscarded(read.data);
    const auto outputs = document.is_object() ? document.find(outputsKey) : document.end();
    if (document.is_discarded() || !document.is_object() || outputs == document.end() || !outputs->is_array()) {
        qCWarning(AppLog::exportLog) << "outputs in progress: the record is not a list of outputs";
        return {};
    }
    Record record;
    for (const nlohmann::json &value : *outputs) {
        if (std::optional<Entry> entry = readEntry(value))
            record.entries.append(std::move(*entry));
        else if (value.is_string())
            record.unusable.append(JsonInput::text(value.get_ref<const std::string &>()));
        else
            record.unusable.append(QString::fromStdString(value.dump()));
    }
    return record;
}

// Rewrites the record in its own file: written over from its start, padded
// with spaces to its old length, then cut to its own. Each state of the file
// on the way is a whole document (JSON may end in any white space), and a
// record of a page is one write that a kill does not split.
// Replacing the file by a rename instead would make the file system (ext4,
// and others alike) put the new file's blocks on the disk first, behind every
// output written since its last commit: up to a second between two outputs.
// Anything at the path but a plain file of this user (a link, say) is left to
// the atomic writer: EEXIST for that, else the errno of the failure.
int rewriteInPlace(const QString &path, const QByteArray &bytes)
{
    const QByteArray native = QFile::encodeName(path);
    const int handle = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                              S_IRUSR | S_IWUSR);
    if (handle < 0)
        return errno == ELOOP || errno == EISDIR || errno == ENXIO ? EEXIST : errno;
    struct stat held {};
    int error = 0;
    if (::fstat(handle, &held) != 0)
        error = errno;
    else if (!S_ISREG(held.st_mode) || held.st_nlink != 1 || held.st_uid != ::geteuid())
        error = EEXIST;
    QByteArray padded = bytes;
    if (error == 0 && held.st_size > bytes.size())
        padded.append(qsizetype(held.st_size - bytes.size()), ' ');
    qsizetype done = 0;
    while (error == 0 && done < padded.size()) {
        const ssize_t written = ::pwrite(handle, padded.constData() + done, size_t(padded.size() - done), off_t(done));
        if (written < 0 && errno != EINTR)
            error = errno;
        else if (written == 0)
            error = EIO;
        else if (written > 0)
            done += written;
    }
    if (error == 0 && padded.size() > bytes.size()) {
        while (::ftruncate(handle, off_t(bytes.size())) != 0) {
            if (errno != EINTR) {
                error = errno;
                break;
            }
        }
    }
    ::close(handle);
    return error;
}

void writeRecord(const QString &path, const QList<Entry> &entries)
{
    nlohmann::json outputs = nlohmann::json::array();
    for (const Entry &entry : entries) {
        outputs.push_back({{outputKey, entry.output.toStdString()},
                           {temporaryKey, entry.temporary.toStdString()},
                           {deviceKey, std::uint64_t(entry.device)},
                           {inodeKey, std::uint64_t(entry.inode)}});
    }
    try {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Leftovers of the replacing writes of earlier versions go once.
        StaleSaveTemporaries::removeOnce(path);
        const QByteArray bytes = JsonFileWriter::encode(nlohmann::json{{outputsKey, std::move(outputs)}});
        const int error = rewriteInPlace(path, bytes);
        if (error == EEXIST) {
            // Saved as the application saves its other files. No flush: the
            // record serves the start after a kill or a crash of this
            // process, which leaves what was written to the kernel.
            JsonFileWriter::Options options;
            options.flushToDisk = false;
            JsonFileWriter::writeBytes(path, bytes, options);
        } else if (error != 0) {
            throw JsonWriteError(QStringLiteral("%1: %2").arg(path, SystemErrorText::of(error)), error);
        }
    } catch (const JsonWriteError &error) {
        qCWarning(AppLog::exportLog).noquote()
            << QStringLiteral("outputs in progress: the record cannot be written: %1").arg(error.message());
    }
}

// Changes the record's entries by `change`, which says whether it changed
// anything. Entries of an unusable form are dropped by any write.
template <typename Change>
void update(Change change)
{
    const QMutexLocker lock(&recordMutex());
    const QString path = OutputsInProgress::recordPath();
    Record record = readRecord(path);
    if (change(record.entries) || !record.unusable.isEmpty())
        writeRecord(path, record.entries);
}

} // namespace

namespace OutputsInProgress {

QString recordPath()
{
    return AppDataFolder::path() + QStringLiteral("/outputs-in-progress.json");
}

void add(const Entry &entry)
{
    update([&](QList<Entry> &entries) {
        entries.append(entry);
        return true;
    });
}

void remove(const QString &temporary)
{
    update([&](QList<Entry> &entries) {
        return entries.removeIf([&](const Entry &entry) {
            if (entry.temporary != temporary)
                return false;
            // The file made there is still there (its removal failed: the
            // disk turned read-only): the next start removes it, so its entry stays.
            struct stat named {};
            const bool remains = ::lstat(QFile::encodeName(temporary).constData(), &named) == 0
                                 && named.st_dev == entry.device && named.st_ino == entry.inode;
            if (remains)
                qCWarning(AppLog::exportLog).noquote()
                    << QStringLiteral("outputs in progress: a temporary could not be removed, kept recorded: %1")
                           .arg(temporary);
            return !remains;
        }) > 0;
    });
}

void removeLeftovers()
{
    Record recorded;
    {
        const QMutexLocker lock(&recordMutex());
        recorded = readRecord(recordPath());
    }
    for (const QString &unusable : std::as_const(recorded.unusable)) {
        // Which files beside such an output this application made cannot be
        // told from what a person made: nothing is removed on its word.
        qCWarning(AppLog::exportLog).noquote()
            << QStringLiteral("outputs in progress: an entry without its temporary is forgotten, nothing removed: %1")
                   .arg(unusable);
    }
    if (recorded.entries.isEmpty() && recorded.unusable.isEmpty())
        return;
    // The looking runs without the lock: a folder on a slow disk or a share
    // must not hold up the outputs that begin meanwhile. An output begun since
    // is a further entry of its own, and its temporary is held, so it stays.
    QStringList settled; // temporaries no writer holds: removed, gone, or not ours
    for (const Entry &entry : std::as_const(recorded.entries)) {
        switch (SaveTemporary::removeIfAbandoned(entry.temporary, entry.device, entry.inode)) {
        case SaveTemporary::Leftover::removed:
            qCInfo(AppLog::exportLog).noquote()
                << QStringLiteral("outputs in progress: removed the temporary of a stopped run: %1").arg(entry.temporary);
            settled.append(entry.temporary);
            break;
        case SaveTemporary::Leftover::held: break;
        case SaveTemporary::Leftover::stuck:
            // Still there (its disk turned read-only): the entry stays until the file is gone.
            qCWarning(AppLog::exportLog).noquote()
                << QStringLiteral("outputs in progress: the temporary of a stopped run cannot be removed yet: %1")
                       .arg(entry.temporary);
            break;
        case SaveTemporary::Leftover::notOurs: settled.append(entry.temporary); break;
        }
    }
    update([&](QList<Entry> &entries) {
        return entries.removeIf([&](const Entry &entry) { return settled.contains(entry.temporary); }) > 0;
    });
}

} // namespace OutputsInProgress
