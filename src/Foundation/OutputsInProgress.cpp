#include "Foundation/OutputsInProgress.h"

#include "Foundation/AppDataFolder.h"
#include "Foundation/AppLog.h"
#include "Foundation/BoundedFileRead.h"
#include "Foundation/JsonFileWriter.h"
#include "Foundation/JsonInput.h"
#include "Foundation/SaveTemporary.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <nlohmann/json.hpp>

#include <exception>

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
        JsonFileWriter::Options options;
        options.ownFolder = true;
        // The record serves the start after a kill or a crash of this
        // process, which leaves what was written to the kernel; a flush
        // here would wait, after every output, for the output's own data.
        options.flushToDisk = false;
        JsonFileWriter::write(path, nlohmann::json{{outputsKey, std::move(outputs)}}, options);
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
        return entries.removeIf([&](const Entry &entry) { return entry.temporary == temporary; }) > 0;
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
        case SaveTemporary::Leftover::notOurs: settled.append(entry.temporary); break;
        }
    }
    update([&](QList<Entry> &entries) {
        return entries.removeIf([&](const Entry &entry) { return settled.contains(entry.temporary); }) > 0;
    });
}

} // namespace OutputsInProgress
